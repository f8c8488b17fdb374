# The game's resources are made by the build, not stored: a Python generator
# (src/game/assets) draws the sprite sheets and skeletons, writes the layouts,
# synthesises the sounds and copies the font into App/resources next to tiku.

# Debian's interpreter first: python3-pil is installed for it, and a private
# interpreter earlier on PATH would lack it.
find_program(TIKU_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TIKU_PYTHON3)
  find_program(TIKU_PYTHON3 NAMES python3 REQUIRED)
endif()
set(TIKU_GAME_FONT /usr/share/fonts/opentype/freefont/FreeSansBold.otf CACHE FILEPATH
  "OpenType font the game's labels use (fonts-freefont-otf)")

file(GLOB TIKU_ASSET_GENERATOR CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/game/assets/*.py)
set(TIKU_ASSETS_STAMP ${CMAKE_BINARY_DIR}/generated/game-assets.stamp)
add_custom_command(OUTPUT ${TIKU_ASSETS_STAMP}
  COMMAND ${TIKU_PYTHON3} ${CMAKE_SOURCE_DIR}/src/game/assets/generate.py
          --out ${CMAKE_BINARY_DIR}/App --font ${TIKU_GAME_FONT}
  COMMAND ${CMAKE_COMMAND} -E touch ${TIKU_ASSETS_STAMP}
  DEPENDS ${TIKU_ASSET_GENERATOR} ${TIKU_GAME_FONT}
  COMMENT "Generating the game's assets"
  VERBATIM)
add_custom_target(game_assets ALL DEPENDS ${TIKU_ASSETS_STAMP})
add_dependencies(tiku game_assets)

if(TIKU_TESTS)
  # Structure, names and sizes of every generated file, and a second
  # generator run that must give the same bytes.
  add_test(NAME GameAssets.Structure
    COMMAND ${TIKU_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/game/assets/validate_assets.py
            --app ${CMAKE_BINARY_DIR}/App --generator ${CMAKE_SOURCE_DIR}/src/game/assets/generate.py
            --font ${TIKU_GAME_FONT})
  set_tests_properties(GameAssets.Structure PROPERTIES TIMEOUT 300)
endif()
