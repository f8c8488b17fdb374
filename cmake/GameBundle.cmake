# The game bundle: the published script libraries (installed from the npm
# registry at the lockfile's exact versions) and the game's own scripts,
# joined into one text at build time and embedded like the bootstrap.

# The libraries are installed when the build is configured; a changed
# lockfile configures again, and so installs again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/package.json ${CMAKE_SOURCE_DIR}/package-lock.json)
execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/install-script-libraries
  RESULT_VARIABLE tiku_install_result)
if(NOT tiku_install_result EQUAL 0)
  message(FATAL_ERROR "Installing the script libraries failed (scripts/install-script-libraries)")
endif()

# The bundle's parts, in order, from src/game/scripts/bundle.list.
set(TIKU_BUNDLE_LIST ${CMAKE_SOURCE_DIR}/src/game/scripts/bundle.list)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TIKU_BUNDLE_LIST})
file(STRINGS ${TIKU_BUNDLE_LIST} tiku_bundle_lines)
set(TIKU_BUNDLE_PARTS)
foreach(line IN LISTS tiku_bundle_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${line})
    message(FATAL_ERROR "bundle.list names ${line}, which does not exist")
  endif()
  list(APPEND TIKU_BUNDLE_PARTS ${CMAKE_SOURCE_DIR}/${line})
endforeach()

# The bundle identifier is a setting of the build: the prefix of the game's
# storage keys, leaderboard and achievements. The scripts get it as
# Tiku.bundleIdentifier in a generated part right after the banner.
set(TIKU_INFO_FILE ${CMAKE_SOURCE_DIR}/resources/Info.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TIKU_INFO_FILE})
file(READ ${TIKU_INFO_FILE} tiku_info)
string(JSON TIKU_BUNDLE_IDENTIFIER GET "${tiku_info}" CFBundleIdentifier)
if(NOT TIKU_BUNDLE_IDENTIFIER MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "resources/Info.json: CFBundleIdentifier must be letters, digits, dots and dashes")
endif()
set(TIKU_BUNDLE_SETTINGS ${CMAKE_BINARY_DIR}/generated/game/Tiku.settings.js)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/game)
file(CONFIGURE OUTPUT ${TIKU_BUNDLE_SETTINGS} CONTENT
"// The game's settings from the build.
(function (global) {
    'use strict';
    var Tiku = global.Tiku = global.Tiku || {};
    Tiku.bundleIdentifier = '@TIKU_BUNDLE_IDENTIFIER@';
}(this));
" @ONLY)
list(INSERT TIKU_BUNDLE_PARTS 1 ${TIKU_BUNDLE_SETTINGS})

# The achievements and the leaderboard the game reports, named with the same
# identifier, ship beside Info.json: the game network knows them from the
# start.
configure_file(${CMAKE_SOURCE_DIR}/src/game/GameNetwork.json.in ${CMAKE_BINARY_DIR}/GameNetwork.json @ONLY)

# Joined into one generated file, then checked and embedded like the
# bootstrap.
set(TIKU_BUNDLE_OUTPUT ${CMAKE_BINARY_DIR}/generated/game/app.js)
string(REPLACE ";" "|" tiku_bundle_parts_arg "${TIKU_BUNDLE_PARTS}")
add_custom_command(OUTPUT ${TIKU_BUNDLE_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -DPARTS=${tiku_bundle_parts_arg} -DOUTPUT=${TIKU_BUNDLE_OUTPUT}
          -P ${CMAKE_SOURCE_DIR}/cmake/JoinScripts.cmake
  DEPENDS ${TIKU_BUNDLE_PARTS} ${CMAKE_SOURCE_DIR}/cmake/JoinScripts.cmake
  COMMENT "Joining the game bundle"
  VERBATIM)
tiku_embed_script(${TIKU_BUNDLE_OUTPUT} kK4GameBundle)
