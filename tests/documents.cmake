# Documents read by a real word processor: one LibreOffice run for every
# converted fixture (and one for their XHTML), and pandoc beside it.
add_executable(documents_office_check ${CMAKE_CURRENT_SOURCE_DIR}/documents/office_check.cpp)
target_link_libraries(documents_office_check PRIVATE kaviron_app)
add_dependencies(documents_office_check kaviron)
add_test(NAME documents.office
  COMMAND documents_office_check $<TARGET_FILE:kaviron> ${CMAKE_CURRENT_BINARY_DIR}/documents-office)
set_tests_properties(documents.office PROPERTIES LABELS office SKIP_RETURN_CODE 77 TIMEOUT 900)

# The fixtures as files, and the document fuzz targets' seeds.
add_executable(documents_make_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/documents/make_fixtures.cpp)
target_link_libraries(documents_make_fixtures PRIVATE kaviron_app)

# Fonts no rule knows, told by detection: the tests use held-out corpus text.
if(TARGET document_fonts_test)
  target_link_libraries(document_fonts_test PRIVATE kaviron_detect_training)
endif()
