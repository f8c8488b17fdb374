# Writes the ctest entries of the test binary (run after each link):
#   one process per suite (`Suite` runs --gtest_filter=Suite.*), because
#   starting the binary costs more than most tests; and
#   one process per test (`Suite.Test`) for the suites named in
#   ISOLATED_SUITES, whose tests need process state of their own.
# A suite's entry fails when any of its tests fails; --output-on-failure
# shows which, in Google Test's summary at the end of the output.
#
# ctest starts the costliest entries first. On a fresh build folder it has
# no timings of its own, so a suite costs its number of tests, except the
# suites named in LONG_SUITES (longest first), which play the game for
# minutes in a few tests: started last, one of them would run on alone while
# the other cores sat idle.
#
# Inputs: TEST_EXECUTABLE, CTEST_FILE, ISOLATED_SUITES and LONG_SUITES (suite
# names separated by commas, parameterised ones without their prefix),
# TEST_TIMEOUT (seconds for one test), SUITE_TIMEOUT (seconds for one suite).

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${errors}")
endif()

# Parameter and type comments ("  # GetParam() = ...") may hold anything,
# list separators included.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "[" "" listing "${listing}")
string(REPLACE "]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

string(REPLACE "," ";" isolated_names "${ISOLATED_SUITES}")
string(REPLACE "," ";" long_names "${LONG_SUITES}")
list(LENGTH long_names long_count)

set(script "")
set(suite "")
set(suite_count 0)
set(case_count 0)

# The entry of the suite just read, once all its tests are known.
macro(close_suite)
  if(suite AND NOT suite_isolated AND suite_tests GREATER 0)
    set(suite_cost ${suite_tests})
    if(suite_rank GREATER_EQUAL 0)
      math(EXPR suite_cost "100000 * (${long_count} - ${suite_rank})")
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${SUITE_TIMEOUT} COST ${suite_cost})\n")
    math(EXPR suite_count "${suite_count} + 1")
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.[ ]*$")
    close_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(suite_tests 0)
    # "Prefix/Suite" and "Suite/0" (typed) name the suite "Suite".
    string(REGEX REPLACE "^[^/]*/" "" base "${suite}")
    string(REGEX REPLACE "/[0-9]+$" "" base "${base}")
    set(suite_isolated FALSE)
    if("${suite}" IN_LIST isolated_names OR "${base}" IN_LIST isolated_names)
      set(suite_isolated TRUE)
    endif()
    list(FIND long_names "${base}" suite_rank)
  elseif(line MATCHES "^  ([^ ]+)" AND suite)
    set(test "${CMAKE_MATCH_1}")
    math(EXPR suite_tests "${suite_tests} + 1")
    math(EXPR case_count "${case_count} + 1")
    if(suite_isolated)
      string(APPEND script
        "add_test([==[${suite}.${test}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.${test}]==])\n"
        "set_tests_properties([==[${suite}.${test}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT} "
        "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
      math(EXPR suite_count "${suite_count} + 1")
    endif()
  endif()
endforeach()
close_suite()

if(case_count EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests")
endif()
file(WRITE "${CTEST_FILE}" "# ${case_count} tests in ${suite_count} processes\n${script}")
