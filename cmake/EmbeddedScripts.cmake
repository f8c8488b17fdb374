# Script texts shipped inside the executable (the bootstrap script, the game
# bundle) are turned into C++ sources at build time. Later folders add their
# texts with tiku_embed_script(); nothing is embedded yet.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
