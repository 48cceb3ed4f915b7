# The web page's C++ face (web/), built natively as well so its tests run
# beside the others; the WebAssembly module and the page itself come from
# scripts/build-web, which this build runs into <build>/web when
# KAVIRON_BUILD_WEB is on (the default preset), for the browser tests.
kaviron_layer(web DEPENDS conversion detect)

option(KAVIRON_BUILD_WEB "Build the web page with emscripten (scripts/build-web) and test it in Chromium" OFF)
if(NOT KAVIRON_BUILD_WEB)
  return()
endif()
find_program(KAVIRON_EMCMAKE emcmake)
if(NOT KAVIRON_EMCMAKE)
  message(FATAL_ERROR "KAVIRON_BUILD_WEB needs emscripten: run scripts/install-deps (or configure with -DKAVIRON_BUILD_WEB=OFF)")
endif()
set(KAVIRON_WEB_BUILD ${PROJECT_BINARY_DIR}/web)
# Always run: the nested build knows its own dependencies and does nothing
# when nothing changed.
add_custom_target(kaviron_web_page ALL
  COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-web ${KAVIRON_WEB_BUILD}
  COMMENT "Building the web page (scripts/build-web)"
  VERBATIM)
