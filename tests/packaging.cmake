# The manual page, the shell completion and the Debian package.  The package
# test builds the whole program again from a clean export, so it carries the
# label "package" and runs in the plain suite only.
set(KAVIRON_PACKAGING_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

add_test(NAME packaging.manpage
  COMMAND bash ${KAVIRON_PACKAGING_TESTS}/manpage_check.sh $<TARGET_FILE:kaviron> ${PROJECT_BINARY_DIR}/kaviron.1)
add_test(NAME packaging.make_manpage
  COMMAND ${Python3_EXECUTABLE} ${KAVIRON_PACKAGING_TESTS}/make_manpage_test.py
          ${PROJECT_SOURCE_DIR}/packaging/man ${PROJECT_SOURCE_DIR}/packaging/man/kaviron.1.in)
add_test(NAME packaging.bash_completion
  COMMAND bash ${KAVIRON_PACKAGING_TESTS}/completion_check.sh $<TARGET_FILE:kaviron>
          ${PROJECT_SOURCE_DIR}/packaging/completion/kaviron.bash)
# zsh on a pseudo-terminal (its zpty module), Tab typed after each case.
find_program(KAVIRON_ZSH zsh)
if(NOT KAVIRON_ZSH)
  set(KAVIRON_ZSH zsh)
endif()
add_test(NAME packaging.zsh_completion
  COMMAND ${KAVIRON_ZSH} -f ${KAVIRON_PACKAGING_TESTS}/zsh_completion_check.zsh $<TARGET_FILE:kaviron>
          ${PROJECT_SOURCE_DIR}/packaging/completion)
set_tests_properties(packaging.manpage packaging.make_manpage packaging.bash_completion packaging.zsh_completion
  PROPERTIES LABELS packaging)
set_tests_properties(packaging.zsh_completion PROPERTIES TIMEOUT 120)

# Builds the package into <build>/deb: minutes, most of them compiling.
add_test(NAME packaging.deb
  COMMAND bash ${KAVIRON_PACKAGING_TESTS}/deb_check.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:kaviron>
          ${PROJECT_BINARY_DIR}/deb)
set_tests_properties(packaging.deb PROPERTIES LABELS package TIMEOUT 1800)
