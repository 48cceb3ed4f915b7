# Whole documents (.docx, .odt, .rtf, .html) converted run by run, above the
# conversion layer: libzip for the containers (libdeflate deflating their
# parts), pugixml for their XML, gumbo
# to find the text and font declarations of HTML pages.
# The WebAssembly build converts text only.
if(EMSCRIPTEN)
  return()
endif()
find_package(PkgConfig REQUIRED)
pkg_check_modules(KAVIRON_LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(KAVIRON_GUMBO REQUIRED IMPORTED_TARGET gumbo)
pkg_check_modules(KAVIRON_LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_package(pugixml REQUIRED)

set(KAVIRON_DOCUMENTS_BELOW conversion)
if(TARGET kaviron_detect)
  list(APPEND KAVIRON_DOCUMENTS_BELOW detect)
endif()
kaviron_layer(documents DEPENDS ${KAVIRON_DOCUMENTS_BELOW})
target_link_libraries(kaviron_documents PUBLIC PkgConfig::KAVIRON_LIBZIP PkgConfig::KAVIRON_GUMBO PkgConfig::KAVIRON_LIBDEFLATE pugixml::pugixml)
target_link_libraries(kaviron_app PUBLIC kaviron_documents)
