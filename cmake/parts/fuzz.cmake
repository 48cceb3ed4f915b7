# Fuzz targets: every tests/fuzz/*.cpp but the replay runner is one target.
# With KAVIRON_BUILD_FUZZ (clang) they link libFuzzer and `fuzz/run` drives
# them; otherwise they link a replay main and run their seed corpus
# (tests/fuzz/corpus/NAME/) as ordinary tests.
file(GLOB KAVIRON_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/fuzz/*.cpp)
list(REMOVE_ITEM KAVIRON_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)

if(KAVIRON_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KAVIRON_BUILD_FUZZ needs clang (libFuzzer); use the fuzz preset")
  endif()
  add_custom_target(fuzz_targets)
elseif(NOT KAVIRON_BUILD_TESTS)
  return()
endif()

foreach(src IN LISTS KAVIRON_FUZZ_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  set(target fuzz_${name})
  if(KAVIRON_BUILD_FUZZ)
    add_executable(${target} ${src})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_targets ${target})
  else()
    add_executable(${target} ${src} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    enable_testing()
    add_test(NAME ${target} COMMAND ${target} ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  endif()
  target_link_libraries(${target} PRIVATE kaviron_app)
endforeach()
