# The assembly engine and the platform services under it.
add_unit_test(platform_files_test SOURCES platform_files_test.cpp LIBS harvane_platform)
add_unit_test(engine_text_test SOURCES engine_text_test.cpp LIBS harvane_engine)
add_unit_test(engine_dates_test SOURCES engine_dates_test.cpp LIBS harvane_engine)
add_unit_test(engine_reader_test SOURCES engine_reader_test.cpp LIBS harvane_engine)
add_unit_test(engine_discovery_test SOURCES engine_discovery_test.cpp LIBS harvane_engine)
add_unit_test(engine_output_test SOURCES engine_output_test.cpp LIBS harvane_engine)
add_unit_test(engine_qso_test SOURCES engine_qso_test.cpp LIBS harvane_engine)
add_unit_test(engine_header_test SOURCES engine_header_test.cpp LIBS harvane_engine)
add_unit_test(engine_soapbox_test SOURCES engine_soapbox_test.cpp LIBS harvane_engine)
add_unit_test(engine_run_test SOURCES engine_run_test.cpp LIBS harvane_engine)
add_unit_test(engine_run_report_test SOURCES engine_run_report_test.cpp LIBS harvane_engine)
add_unit_test(engine_cross_check_test SOURCES engine_cross_check_test.cpp LIBS harvane_engine)
# The step in whole runs, with the benchmark's simulated contest as a source of known faults.
add_unit_test(engine_cross_check_run_test SOURCES engine_cross_check_run_test.cpp
              ${PROJECT_SOURCE_DIR}/bench/contest_sim.cpp LIBS harvane_engine)
target_include_directories(engine_cross_check_run_test PRIVATE ${PROJECT_SOURCE_DIR}/bench)
