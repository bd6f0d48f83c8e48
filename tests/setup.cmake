# SPDX-License-Identifier: GPL-3.0-or-later
# The set-up module: settings file, file locations, run checks and default periods, with settings
# files that cannot be read as expected (some of these tests start the batch command too).
add_unit_test(setup_tests LIBS harvane_setup SOURCES
  setup_default_periods_test.cpp
  setup_settings_test.cpp
  setup_run_checks_test.cpp
  setup_file_locations_test.cpp
  fault_settings_test.cpp)
add_dependencies(setup_tests logprocess-batch)

# The batch command run as a user runs it.
add_unit_test(batch_tests LIBS harvane_setup SOURCES
  batch_command_test.cpp
  batch_setup_test.cpp
  batch_hostile_test.cpp
  batch_crash_test.cpp
  batch_completion_test.cpp)
add_dependencies(batch_tests logprocess-batch logprocess-batch-faults)
target_compile_definitions(batch_tests PRIVATE
  HARVANE_FAULTS_EXE="$<TARGET_FILE:logprocess-batch-faults>"
  HARVANE_COMPLETION_SCRIPT="${PROJECT_SOURCE_DIR}/data/bash-completion/logprocess.bash"
  HARVANE_EXAMPLES_SETTINGS="${PROJECT_BINARY_DIR}/data/examples/OstrelLogProcess.rst"
  HARVANE_VERSION="${PROJECT_VERSION}")
