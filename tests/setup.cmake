# Tests of the set-up module and the batch command.
add_unit_test(setup_default_periods_test SOURCES setup_default_periods_test.cpp LIBS harvane_setup)
add_unit_test(setup_settings_test SOURCES setup_settings_test.cpp LIBS harvane_setup)
add_unit_test(setup_run_checks_test SOURCES setup_run_checks_test.cpp LIBS harvane_setup)
add_unit_test(setup_file_locations_test SOURCES setup_file_locations_test.cpp LIBS harvane_setup)
add_unit_test(batch_command_test SOURCES batch_command_test.cpp LIBS harvane_platform)
add_dependencies(batch_command_test logprocess-batch)
add_unit_test(batch_setup_test SOURCES batch_setup_test.cpp LIBS harvane_platform)
add_dependencies(batch_setup_test logprocess-batch)
