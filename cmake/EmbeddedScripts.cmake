# Script texts shipped inside the executable (the bootstrap script, later the
# game bundle) become C++ sources at build time: a small tool checks each
# text's syntax with the script engine (a syntax error fails the build) and
# writes it out as a UTF-8 byte array with its length.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/embedded)

add_executable(tiku_embed_script ${CMAKE_SOURCE_DIR}/cmake/EmbedScript.cpp)
target_link_libraries(tiku_embed_script PRIVATE PkgConfig::DEPS)
target_compile_options(tiku_embed_script PRIVATE ${TIKU_WARNINGS})

# tiku_embed_script(<script file> <symbol>) defines, in the engine library,
#   extern const char <symbol>[];                 (NUL-terminated)
#   extern const std::size_t <symbol>Length;      (bytes, without the NUL)
function(tiku_embed_script source symbol)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_BINARY_DIR}/generated/embedded/${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND tiku_embed_script ${source} ${output} ${symbol}
    DEPENDS tiku_embed_script ${source}
    COMMENT "Checking and embedding ${name}"
    VERBATIM)
  target_sources(tiku_engine PRIVATE ${output})
endfunction()

tiku_embed_script(${CMAKE_SOURCE_DIR}/src/host/scripts/quazel.js kQZBootstrapScript)
tiku_embed_script(${CMAKE_SOURCE_DIR}/src/host/scripts/virtualwallclock.js kQZVirtualWallClockScript)
