# Hostile files and failing disks: special files named like logs, link loops, huge and binary
# logs, outputs that cannot be written and settings files that cannot be read as expected.
add_unit_test(fault_discovery_test SOURCES fault_discovery_test.cpp LIBS harvane_engine)
add_unit_test(fault_log_content_test SOURCES fault_log_content_test.cpp LIBS harvane_engine)
add_unit_test(fault_output_test SOURCES fault_output_test.cpp LIBS harvane_engine)
add_unit_test(fault_settings_test SOURCES fault_settings_test.cpp LIBS harvane_setup)
add_dependencies(fault_settings_test logprocess-batch)
add_unit_test(fuzz_regression_test SOURCES fuzz_regression_test.cpp LIBS harvane_engine)
add_unit_test(fault_memory_test SOURCES fault_memory_test.cpp LIBS harvane_engine)
add_unit_test(batch_hostile_test SOURCES batch_hostile_test.cpp LIBS harvane_platform)
add_dependencies(batch_hostile_test logprocess-batch)
# Kills, stops and races at chosen points of a run, through the batch command built with a
# fault-injection hook in place of the platform's empty one (never installed).
add_executable(logprocess-batch-faults ${PROJECT_SOURCE_DIR}/src/app/batch_main.cpp
               support/fault_injection.cpp)
target_link_libraries(logprocess-batch-faults PRIVATE harvane_setup)
target_compile_definitions(logprocess-batch-faults PRIVATE HARVANE_VERSION="${PROJECT_VERSION}")
add_unit_test(batch_crash_test SOURCES batch_crash_test.cpp LIBS harvane_platform)
target_compile_definitions(batch_crash_test PRIVATE
  HARVANE_FAULTS_EXE="$<TARGET_FILE:logprocess-batch-faults>")
add_dependencies(batch_crash_test logprocess-batch logprocess-batch-faults)
