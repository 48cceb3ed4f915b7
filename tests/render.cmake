# The font's render check: OCR and pixel comparison of KAVIRON.TTF against
# its source font.  It needs Debian's Python with PIL and fontTools,
# tesseract with Tamil data and fonts-noto-core; without them it is skipped.
set(KAVIRON_SYSTEM_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with Debian's PIL and fontTools")
add_test(NAME font_render_check
  COMMAND ${KAVIRON_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/font_render_check.py
          --kaviron $<TARGET_FILE:kaviron>
          --font ${PROJECT_SOURCE_DIR}/font/KAVIRON.TTF
          --words ${CMAKE_CURRENT_SOURCE_DIR}/data/font_words.tsv
          --image ${CMAKE_CURRENT_BINARY_DIR}/render-check.png)
set_tests_properties(font_render_check PROPERTIES SKIP_RETURN_CODE 77 LABELS font)

# The committed font and its check values match a fresh, reproducible build.
add_test(NAME font_build_check
  COMMAND ${KAVIRON_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/font_build_check.py)
set_tests_properties(font_build_check PROPERTIES SKIP_RETURN_CODE 77 LABELS font)
