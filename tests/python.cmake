# The Python package's tests (tests/python/), run by Debian's pytest with the
# package from <build>/python.  pytest's exit code 5, "no tests collected",
# is a failure like any other.
if(NOT TARGET _kaviron)
  return()
endif()
add_test(NAME python_package
  COMMAND ${Python3_EXECUTABLE} -m pytest -p no:cacheprovider -q -W error::pytest.PytestUnraisableExceptionWarning
          ${CMAKE_CURRENT_SOURCE_DIR}/python)
set_tests_properties(python_package PROPERTIES
  LABELS python
  ENVIRONMENT "PYTHONPATH=${KAVIRON_PYTHON_DIR};KAVIRON_BINARY=$<TARGET_FILE:kaviron>;PYTHONDONTWRITEBYTECODE=1"
  TIMEOUT 900)
