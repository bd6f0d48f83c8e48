# SPDX-License-Identifier: GPL-3.0-or-later
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)

# add_gui_test(NAME SOURCES <files...>): a window test under Qt's offscreen platform.
function(add_gui_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_test_program(${name} ${ARG_SOURCES} support/gui_main.cpp)
  target_link_libraries(${name} PRIVATE harvane_ui Qt6::Test GTest::gtest)
endfunction()

# The window and its dialogs, and the window program's command line. A source added here joins the
# program.
add_gui_test(ui_tests SOURCES
  ui_main_window_test.cpp
  ui_dialogs_test.cpp
  ui_user_dialogs_test.cpp
  ui_layout_test.cpp
  ui_run_test.cpp
  ui_keyboard_test.cpp
  window_options_test.cpp
  ui_outcome_test.cpp)
add_dependencies(ui_tests logprocess-batch logprocess)
# The outcome tests' URL handler is a QObject.
set_target_properties(ui_tests PROPERTIES AUTOMOC ON)
target_compile_definitions(ui_tests PRIVATE HARVANE_WINDOW_EXE="$<TARGET_FILE:logprocess>"
                                            HARVANE_VERSION="${PROJECT_VERSION}"
                                            HARVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                            HARVANE_REAL_LOGS="${HARVANE_REAL_LOGS}")
# The layout once more at scale factor 2 and at a 144-dpi font.
foreach(variant "scale2;QT_SCALE_FACTOR=2" "dpi144;QT_FONT_DPI=144")
  list(GET variant 0 suffix)
  list(GET variant 1 setting)
  add_test(NAME ui_tests.layout.${suffix} COMMAND ui_tests --gtest_filter=*LayoutTest.*)
  set_tests_properties(ui_tests.layout.${suffix} PROPERTIES TIMEOUT 300
    ENVIRONMENT "${setting};XDG_RUNTIME_DIR=${HARVANE_TEST_RUNTIME_DIR}")
endforeach()
