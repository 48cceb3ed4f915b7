# The Python module's text loops (python/utf8_text.cpp, python/avx*_text.cpp)
# hold nothing of Python, so they are tested on their own, in every build:
# the sanitized one too, which leaves the extension out.
set(KAVIRON_PYTHON_TEXT_ROOT ${PROJECT_BINARY_DIR}/layers/python)
file(MAKE_DIRECTORY ${KAVIRON_PYTHON_TEXT_ROOT})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/python ${KAVIRON_PYTHON_TEXT_ROOT}/python SYMBOLIC)
target_sources(python_text_test PRIVATE ${PROJECT_SOURCE_DIR}/python/utf8_text.cpp
                                        ${PROJECT_SOURCE_DIR}/python/avx2_text.cpp
                                        ${PROJECT_SOURCE_DIR}/python/avx512_text.cpp)
target_include_directories(python_text_test PRIVATE ${KAVIRON_PYTHON_TEXT_ROOT})
