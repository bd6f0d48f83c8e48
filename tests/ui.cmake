find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)

# add_gui_test(NAME SOURCES <files...>): a window test under Qt's offscreen platform.
function(add_gui_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} support/gui_main.cpp support/isolated_home.cpp)
  target_link_libraries(${name} PRIVATE harvane_ui Qt6::Test harvane_test_support GTest::gtest)
  target_compile_definitions(${name} PRIVATE
    HARVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    HARVANE_BATCH_EXE="$<TARGET_FILE:logprocess-batch>")
  # Prefixed with the target, so that `ctest -R ui` picks the window tests.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 TEST_PREFIX "${name}."
    PROPERTIES TIMEOUT 120 ENVIRONMENT "XDG_RUNTIME_DIR=${HARVANE_TEST_RUNTIME_DIR}")
endfunction()

add_gui_test(ui_main_window_test SOURCES ui_main_window_test.cpp)
add_dependencies(ui_main_window_test logprocess-batch)
add_gui_test(ui_dialogs_test SOURCES ui_dialogs_test.cpp)
add_gui_test(ui_user_dialogs_test SOURCES ui_user_dialogs_test.cpp)

add_unit_test(window_options_test SOURCES window_options_test.cpp LIBS harvane_platform)
target_compile_definitions(window_options_test PRIVATE HARVANE_WINDOW_EXE="$<TARGET_FILE:logprocess>"
                                                       HARVANE_VERSION="${PROJECT_VERSION}")
add_dependencies(window_options_test logprocess)
