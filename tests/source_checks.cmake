# Nothing in the project may read outside its own folder.
add_test(NAME self_contained_check
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/self_contained_check.sh ${PROJECT_SOURCE_DIR})

# Every include points down the layers (see the README's Layout).
add_test(NAME layering_check
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/layering_check.sh ${PROJECT_SOURCE_DIR})
