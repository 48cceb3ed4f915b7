# KAVIRON.TTF goes where the program looks for its Windows directory:
# <build>/data/FONTS in the build tree, share/kaviron/FONTS when installed.
# The font itself is rebuilt on demand by font/build_font.py, not here.
include(GNUInstallDirs)

set(KAVIRON_FONT_SOURCE ${PROJECT_SOURCE_DIR}/font/KAVIRON.TTF)
set(KAVIRON_FONT_BUILD_COPY ${PROJECT_BINARY_DIR}/data/FONTS/KAVIRON.TTF)

add_custom_command(
  OUTPUT ${KAVIRON_FONT_BUILD_COPY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data/FONTS
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KAVIRON_FONT_SOURCE} ${KAVIRON_FONT_BUILD_COPY}
  DEPENDS ${KAVIRON_FONT_SOURCE}
  COMMENT "Placing KAVIRON.TTF in data/FONTS"
  VERBATIM)
add_custom_target(kaviron_font ALL DEPENDS ${KAVIRON_FONT_BUILD_COPY})
add_dependencies(kaviron kaviron_font)

install(FILES ${KAVIRON_FONT_SOURCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/kaviron/FONTS)
