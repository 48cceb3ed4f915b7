# The web page's module face, natively.
target_link_libraries(web_session_test PRIVATE kaviron_web)

# The page itself in Debian's Chromium, driven by puppeteer-core (npm ci in
# tests/web by scripts/install-deps); one browser for every case.
if(KAVIRON_BUILD_WEB)
  find_program(KAVIRON_NODE node REQUIRED)
  add_test(NAME web.browser
    COMMAND ${KAVIRON_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web/browser_test.js)
  set_tests_properties(web.browser PROPERTIES
    LABELS browser
    TIMEOUT 900
    ENVIRONMENT "KAVIRON_SITE=${PROJECT_BINARY_DIR}/web/site;KAVIRON_BINARY=$<TARGET_FILE:kaviron>;KAVIRON_CORPUS=${PROJECT_SOURCE_DIR}/tests/data/corpus/ta-names.txt;KAVIRON_TEST_OUT=${CMAKE_CURRENT_BINARY_DIR}/web")
endif()
