# The Python package: the _kaviron extension module over conversion/ and
# detect/, and the pure-Python package around it, laid out in <build>/python
# so that `PYTHONPATH=build/python python3 -c "import kaviron"` works, and installed
# into the interpreter's site-packages.  It is built for Python3_EXECUTABLE,
# Debian's /usr/bin/python3 unless set (see the top CMakeLists.txt).
option(KAVIRON_BUILD_PYTHON "Build the Python package (needs python3-dev and pybind11-dev)" ${KAVIRON_TOP_LEVEL})
if(NOT KAVIRON_BUILD_PYTHON)
  return()
endif()

find_package(Python3 COMPONENTS Interpreter Development.Module)
if(Python3_FOUND)
  find_package(pybind11 CONFIG QUIET)
endif()
if(NOT Python3_FOUND OR NOT pybind11_FOUND)
  message(STATUS "Python package not built: Python's headers or pybind11 are missing (scripts/install-deps)")
  set(KAVIRON_BUILD_PYTHON OFF CACHE BOOL "" FORCE)
  return()
endif()

# The extension is a shared object, so the layers it links are built as
# position-independent code; -fno-semantic-interposition keeps the calls
# inside them as direct as in the program.
foreach(layer core readers writers conversion detect)
  set_target_properties(kaviron_${layer} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(kaviron_${layer} PRIVATE -fno-semantic-interposition)
  endif()
endforeach()

set(KAVIRON_PYTHON_DIR ${PROJECT_BINARY_DIR}/python)
file(GLOB KAVIRON_PYTHON_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/*.cpp)
pybind11_add_module(_kaviron MODULE ${KAVIRON_PYTHON_SOURCES})
# The include root shows python/ beside the layers below it, as for every layer.
set(KAVIRON_PYTHON_ROOT ${PROJECT_BINARY_DIR}/layers/python)
file(MAKE_DIRECTORY ${KAVIRON_PYTHON_ROOT})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/python ${KAVIRON_PYTHON_ROOT}/python SYMBOLIC)
target_include_directories(_kaviron PRIVATE ${KAVIRON_PYTHON_ROOT})
target_link_libraries(_kaviron PRIVATE kaviron_detect)
set_target_properties(_kaviron PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${KAVIRON_PYTHON_DIR}/kaviron)

# The pure-Python part, copied beside the extension.
file(GLOB KAVIRON_PYTHON_PACKAGE CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/kaviron/*.py)
set(KAVIRON_PYTHON_COPIES)
foreach(src IN LISTS KAVIRON_PYTHON_PACKAGE)
  get_filename_component(name ${src} NAME)
  set(copy ${KAVIRON_PYTHON_DIR}/kaviron/${name})
  add_custom_command(OUTPUT ${copy} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${copy}
                     DEPENDS ${src} COMMENT "Placing kaviron/${name} in python/" VERBATIM)
  list(APPEND KAVIRON_PYTHON_COPIES ${copy})
endforeach()
add_custom_target(kaviron_python ALL DEPENDS ${KAVIRON_PYTHON_COPIES} _kaviron)

# Into the interpreter's own site-packages below the install prefix: the
# first directory of its path under the prefix (lib/python3/dist-packages
# for /usr, lib/python3.11/dist-packages for /usr/local on Debian), else
# its scheme's site-packages, which PYTHONPATH must then name.
execute_process(
  COMMAND ${Python3_EXECUTABLE} -c [=[
import os, sys, sysconfig
prefix = os.path.normpath(sys.argv[1])
for p in sys.path:
    rel = os.path.relpath(p, prefix) if p.startswith(prefix + "/") else ""
    if rel.endswith("-packages") and not rel.startswith("local/"):
        print(rel)
        break
else:
    print(sysconfig.get_path("platlib", "posix_prefix", vars={"platbase": "", "base": ""}).lstrip("/"))
]=] ${CMAKE_INSTALL_PREFIX}
  OUTPUT_VARIABLE KAVIRON_PYTHON_PLATLIB OUTPUT_STRIP_TRAILING_WHITESPACE)
set(KAVIRON_PYTHON_INSTALL_DIR ${KAVIRON_PYTHON_PLATLIB} CACHE STRING
    "Where the kaviron package goes, relative to the install prefix")
install(TARGETS _kaviron LIBRARY DESTINATION ${KAVIRON_PYTHON_INSTALL_DIR}/kaviron)
install(FILES ${KAVIRON_PYTHON_PACKAGE} DESTINATION ${KAVIRON_PYTHON_INSTALL_DIR}/kaviron)
