# The converter as a WebAssembly module, and the page around it, built by
# scripts/build-web through emcmake.  Everything the page needs lands in
# <build>/site: open site/index.html, or serve the folder.
#
#   kaviron.js       the module's loader (a factory, createKavironModule)
#   kaviron.wasm     the module, fetched when the page is served
#   kaviron-wasm.js  the same bytes as a script, for file:// where nothing
#                    can be fetched
#   index.html, style.css, *.js   the page
#   KAVIRON.TTF      the glyph font, offered for download
#   KAVIRON-display.ttf  the same with one more code point, for @font-face
kaviron_layer(web DEPENDS conversion detect)

set(KAVIRON_SITE ${PROJECT_BINARY_DIR}/site)
set(KAVIRON_WASM_EXPORTS
  _kv_format_count _kv_format_code _kv_format_name _kv_format_description _kv_format_reads _kv_format_writes
  _kv_open _kv_input _kv_push _kv_finish _kv_output _kv_output_size _kv_take _kv_warnings _kv_close
  _kv_detect_sample_size _kv_detect_threshold _kv_sample _kv_detect)
list(JOIN KAVIRON_WASM_EXPORTS "," KAVIRON_WASM_EXPORT_LIST)

# SIMD: the TSCII-to-Unicode converter's SSE2 blocks run as wasm SIMD.
foreach(layer core readers writers conversion detect web)
  target_compile_options(kaviron_${layer} PRIVATE -msimd128 -msse2)
endforeach()

# The exported functions are the module's roots; the link takes them out of
# the web layer's library.  The executable itself has no code of its own.
file(WRITE ${PROJECT_BINARY_DIR}/module_root.cpp "// kv_ functions: web/module.h\n")
add_executable(kaviron_module ${PROJECT_BINARY_DIR}/module_root.cpp)
target_link_libraries(kaviron_module PRIVATE kaviron_web)
set_target_properties(kaviron_module PROPERTIES
  OUTPUT_NAME kaviron SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${KAVIRON_SITE})
target_link_options(kaviron_module PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createKavironModule -sENVIRONMENT=web,worker
  -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0
  "-sEXPORTED_FUNCTIONS=${KAVIRON_WASM_EXPORT_LIST}"
  "-sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString")

find_program(KAVIRON_NODE node REQUIRED)
add_custom_command(TARGET kaviron_module POST_BUILD
  COMMAND ${KAVIRON_NODE} ${PROJECT_SOURCE_DIR}/web/tools/wasm_as_script.js
          ${KAVIRON_SITE}/kaviron.wasm ${KAVIRON_SITE}/kaviron-wasm.js
  VERBATIM)

file(GLOB KAVIRON_PAGE_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/web/*.html ${PROJECT_SOURCE_DIR}/web/*.css ${PROJECT_SOURCE_DIR}/web/*.js)
set(copies)
foreach(file IN LISTS KAVIRON_PAGE_FILES ITEMS ${PROJECT_SOURCE_DIR}/font/KAVIRON.TTF)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${KAVIRON_SITE}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${KAVIRON_SITE}/${name}
    DEPENDS ${file} VERBATIM)
  list(APPEND copies ${KAVIRON_SITE}/${name})
endforeach()
# The font the page shows glyph-font text in: KAVIRON.TTF with la at U+F0AD
# too, since no browser draws U+00AD (see web/text.js).
set(KAVIRON_SYSTEM_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with Debian's fontTools")
add_custom_command(OUTPUT ${KAVIRON_SITE}/KAVIRON-display.ttf
  COMMAND ${KAVIRON_SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/web/tools/display_font.py
          ${PROJECT_SOURCE_DIR}/font/KAVIRON.TTF ${KAVIRON_SITE}/KAVIRON-display.ttf
  DEPENDS ${PROJECT_SOURCE_DIR}/font/KAVIRON.TTF ${PROJECT_SOURCE_DIR}/web/tools/display_font.py
  VERBATIM)
list(APPEND copies ${KAVIRON_SITE}/KAVIRON-display.ttf)
add_custom_target(kaviron_page ALL DEPENDS ${copies})
