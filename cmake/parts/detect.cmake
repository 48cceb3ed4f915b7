# detect/: which source format a text is in.  Its model is trained at build
# time from the corpus and English text in tests/data by train_model
# (detect/training/), which writes the table as C++ source into the build
# tree; the same inputs always give the same table.
kaviron_layer(detect DEPENDS conversion)

set(KAVIRON_DETECT_ENGINE
  ${PROJECT_SOURCE_DIR}/detect/ngram.cpp
  ${PROJECT_SOURCE_DIR}/detect/readings.cpp
  ${PROJECT_SOURCE_DIR}/detect/scoring.cpp)
file(GLOB KAVIRON_DETECT_TRAINING CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/detect/training/*.cpp)
list(REMOVE_ITEM KAVIRON_DETECT_TRAINING ${PROJECT_SOURCE_DIR}/detect/training/train_model.cpp)

# The trainer scores with the engine but needs no model of its own.
add_executable(train_model ${PROJECT_SOURCE_DIR}/detect/training/train_model.cpp
  ${KAVIRON_DETECT_TRAINING} ${KAVIRON_DETECT_ENGINE})
target_include_directories(train_model PRIVATE ${PROJECT_BINARY_DIR}/layers/detect)
target_link_libraries(train_model PRIVATE kaviron_conversion)
if(EMSCRIPTEN)
  # Run by node at build time (the cross-compiling emulator), it reads the
  # corpus from the source tree and writes the table into the build tree.
  target_link_options(train_model PRIVATE -sNODERAWFS=1)
endif()

# The texts train_model reads (project_corpus_files in detect/training).
file(GLOB KAVIRON_DETECT_ENGLISH CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/data/english/*.txt)
set(KAVIRON_DETECT_TEXTS ${PROJECT_SOURCE_DIR}/tests/data/corpus/ta-messages.txt
  ${PROJECT_SOURCE_DIR}/tests/data/corpus/ta-names.txt ${KAVIRON_DETECT_ENGLISH})
set(KAVIRON_DETECT_MODEL ${PROJECT_BINARY_DIR}/generated/detect_model.cpp)
add_custom_command(
  OUTPUT ${KAVIRON_DETECT_MODEL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND train_model ${KAVIRON_DETECT_MODEL} ${PROJECT_SOURCE_DIR}
  DEPENDS train_model ${KAVIRON_DETECT_TEXTS}
  COMMENT "Training the detection model"
  VERBATIM)
target_sources(kaviron_detect PRIVATE ${KAVIRON_DETECT_MODEL})

# The training code for tests that measure the model on the held-out fold.
add_library(kaviron_detect_training STATIC ${KAVIRON_DETECT_TRAINING})
target_link_libraries(kaviron_detect_training PUBLIC kaviron_detect)

target_link_libraries(kaviron_app PUBLIC kaviron_detect)
