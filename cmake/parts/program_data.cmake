# The program and the data it finds beside itself: <build>/data in the build
# tree, share/kaviron when installed.  The help serves the dialog and the
# command line alike.
include(GNUInstallDirs)

set(KAVIRON_HELP_SOURCE ${PROJECT_SOURCE_DIR}/ui/help/kaviron-help.html)
set(KAVIRON_HELP_BUILD_COPY ${PROJECT_BINARY_DIR}/data/kaviron-help.html)
add_custom_command(
  OUTPUT ${KAVIRON_HELP_BUILD_COPY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KAVIRON_HELP_SOURCE} ${KAVIRON_HELP_BUILD_COPY}
  DEPENDS ${KAVIRON_HELP_SOURCE}
  COMMENT "Placing the help in data/"
  VERBATIM)
add_custom_target(kaviron_help ALL DEPENDS ${KAVIRON_HELP_BUILD_COPY})
add_dependencies(kaviron kaviron_help)

install(TARGETS kaviron RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KAVIRON_HELP_SOURCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/kaviron)
