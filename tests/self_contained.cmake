# Nothing in the project may read outside its own folder.
add_test(NAME self_contained_check
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/self_contained_check.sh ${PROJECT_SOURCE_DIR})
