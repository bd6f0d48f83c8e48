find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)

# add_gui_test(NAME SOURCES <files...>): a window test under Qt's offscreen platform.
function(add_gui_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} support/gui_main.cpp support/isolated_home.cpp)
  target_link_libraries(${name} PRIVATE harvane_ui Qt6::Test harvane_test_support GTest::gtest)
  target_compile_options(${name} PRIVATE ${HARVANE_TEST_COMPILE_OPTIONS})
  target_compile_definitions(${name} PRIVATE
    HARVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    HARVANE_BATCH_EXE="$<TARGET_FILE:logprocess-batch>")
  # Prefixed with the target, so that `ctest -R ui` picks the window tests.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 TEST_PREFIX "${name}."
    PROPERTIES TIMEOUT 120 ENVIRONMENT "XDG_RUNTIME_DIR=${HARVANE_TEST_RUNTIME_DIR}")
endfunction()

add_gui_test(ui_main_window_test SOURCES ui_main_window_test.cpp)
add_dependencies(ui_main_window_test logprocess-batch)
add_gui_test(ui_dialogs_test SOURCES ui_dialogs_test.cpp)
add_gui_test(ui_user_dialogs_test SOURCES ui_user_dialogs_test.cpp)
add_gui_test(ui_layout_test SOURCES ui_layout_test.cpp)
# The layout once more at scale factor 2 and at a 144-dpi font.
foreach(variant "scale2;QT_SCALE_FACTOR=2" "dpi144;QT_FONT_DPI=144")
  list(GET variant 0 suffix)
  list(GET variant 1 setting)
  add_test(NAME ui_layout_test.${suffix} COMMAND ui_layout_test)
  set_tests_properties(ui_layout_test.${suffix} PROPERTIES TIMEOUT 300
    ENVIRONMENT "${setting};XDG_RUNTIME_DIR=${HARVANE_TEST_RUNTIME_DIR}")
endforeach()
add_gui_test(ui_run_test SOURCES ui_run_test.cpp)
add_dependencies(ui_run_test logprocess-batch)
add_gui_test(ui_keyboard_test SOURCES ui_keyboard_test.cpp)
add_gui_test(ui_outcome_test SOURCES ui_outcome_test.cpp)
add_dependencies(ui_outcome_test logprocess-batch)
# The real logs are read where they lie, never copied into the repository.
set(HARVANE_REAL_LOGS "/work/shared/corpus/real" CACHE PATH "A folder of real Cabrillo logs")
set_target_properties(ui_outcome_test PROPERTIES AUTOMOC ON)
target_compile_definitions(ui_outcome_test PRIVATE HARVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                   HARVANE_REAL_LOGS="${HARVANE_REAL_LOGS}")

add_unit_test(window_options_test SOURCES window_options_test.cpp LIBS harvane_platform)
target_compile_definitions(window_options_test PRIVATE HARVANE_WINDOW_EXE="$<TARGET_FILE:logprocess>"
                                                       HARVANE_VERSION="${PROJECT_VERSION}")
add_dependencies(window_options_test logprocess)
