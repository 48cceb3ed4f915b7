# The desktop front end: the main dialog, prompts, help window and Qt's
# clipboard, in a target of its own so the core stays free of Qt.
if(NOT KAVIRON_BUILD_UI)
  return()
endif()

include(GNUInstallDirs)
find_package(Qt6 REQUIRED COMPONENTS Widgets)

file(GLOB KAVIRON_UI_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.cpp)
add_library(kaviron_ui STATIC ${KAVIRON_UI_SOURCES})
set_target_properties(kaviron_ui PROPERTIES AUTOMOC ON)
target_link_libraries(kaviron_ui PUBLIC kaviron_app Qt6::Widgets)
qt_add_resources(kaviron_ui kaviron_icons
  PREFIX /kaviron
  BASE ${PROJECT_SOURCE_DIR}/ui/icon
  FILES ${PROJECT_SOURCE_DIR}/ui/icon/kaviron.png)

target_link_libraries(kaviron PRIVATE kaviron_ui)
target_compile_definitions(kaviron PRIVATE KAVIRON_WITH_UI)

install(FILES ${PROJECT_SOURCE_DIR}/ui/kaviron.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/ui/icon/kaviron.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
install(FILES ${PROJECT_SOURCE_DIR}/ui/icon/kaviron.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Grabs the screen of a display, for ui/screenshot.sh.
add_executable(kaviron_grab_screen ${PROJECT_SOURCE_DIR}/ui/tools/grab_screen.cpp)
target_link_libraries(kaviron_grab_screen PRIVATE Qt6::Gui)

if(KAVIRON_BUILD_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  enable_testing()
  file(GLOB KAVIRON_UI_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/ui/*_test.cpp)
  foreach(src IN LISTS KAVIRON_UI_TESTS)
    get_filename_component(name ${src} NAME_WE)
    add_executable(ui_${name} ${src})
    set_target_properties(ui_${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(ui_${name} PRIVATE kaviron_ui Qt6::Test)
    target_compile_definitions(ui_${name} PRIVATE KAVIRON_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    add_test(NAME ui.${name} COMMAND ui_${name})
    set_tests_properties(ui.${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()

  add_test(NAME ui.x_clipboard_round_trip
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/ui/x_clipboard_round_trip.sh $<TARGET_FILE:kaviron>)
  set_tests_properties(ui.x_clipboard_round_trip PROPERTIES SKIP_RETURN_CODE 77)
endif()
