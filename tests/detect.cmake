# The detection tests measure the model with the training code's own
# samples, and one trains it again to see the same table come out.
foreach(test detect_test detect_accuracy_test detect_command_test)
  if(TARGET ${test})
    target_link_libraries(${test} PRIVATE kaviron_detect_training)
  endif()
endforeach()
target_compile_definitions(detect_test PRIVATE
  KAVIRON_TRAIN_MODEL="$<TARGET_FILE:train_model>"
  KAVIRON_DETECT_MODEL_SOURCE="${KAVIRON_DETECT_MODEL}")
add_dependencies(detect_test train_model)
