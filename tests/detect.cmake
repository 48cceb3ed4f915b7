# The detection tests measure the model on the held-out fold with the
# training code's own samples.
foreach(test detect_accuracy_test)
  target_link_libraries(${test} PRIVATE kaviron_detect_training)
endforeach()
