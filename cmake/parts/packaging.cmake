# The manual page and the shell completions.  The page is written from the
# built program's --help, --list-formats and --version (make_manpage.py), so
# it names what this build takes; the completions ask the program at
# completion time.  They install where man, bash-completion and zsh look.
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KAVIRON_MAN_TEMPLATE ${PROJECT_SOURCE_DIR}/packaging/man/kaviron.1.in)
set(KAVIRON_MAN_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/man/make_manpage.py)
set(KAVIRON_MAN_PAGE ${PROJECT_BINARY_DIR}/kaviron.1)
set(KAVIRON_BASH_COMPLETION ${PROJECT_SOURCE_DIR}/packaging/completion/kaviron.bash)
set(KAVIRON_ZSH_COMPLETION ${PROJECT_SOURCE_DIR}/packaging/completion/_kaviron)
# zsh reads the system's packages' completions from vendor-completions and
# the local administrator's from site-functions.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(KAVIRON_ZSH_DIR_DEFAULT ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
else()
  set(KAVIRON_ZSH_DIR_DEFAULT ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
endif()
set(KAVIRON_ZSH_COMPLETION_DIR ${KAVIRON_ZSH_DIR_DEFAULT} CACHE STRING
    "Where the zsh completion goes, relative to the install prefix")

add_custom_command(
  OUTPUT ${KAVIRON_MAN_PAGE}
  COMMAND ${Python3_EXECUTABLE} ${KAVIRON_MAN_SCRIPT} $<TARGET_FILE:kaviron> ${KAVIRON_MAN_TEMPLATE}
          ${KAVIRON_MAN_PAGE}
          --pkgdatadir ${CMAKE_INSTALL_FULL_DATADIR}/kaviron --datadir ${CMAKE_INSTALL_FULL_DATADIR}
  DEPENDS kaviron ${KAVIRON_MAN_TEMPLATE} ${KAVIRON_MAN_SCRIPT}
  COMMENT "Writing the manual page from kaviron --help and --list-formats"
  VERBATIM)
add_custom_target(kaviron_manpage ALL DEPENDS ${KAVIRON_MAN_PAGE})

install(FILES ${KAVIRON_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KAVIRON_BASH_COMPLETION}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kaviron)
install(FILES ${KAVIRON_ZSH_COMPLETION} DESTINATION ${KAVIRON_ZSH_COMPLETION_DIR})
