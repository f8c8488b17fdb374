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
