# SPDX-License-Identifier: GPL-3.0-or-later
# The assembly engine and the platform services under it, with the hostile logs and failing disks
# it meets. A source added here joins the layer's program.
add_unit_test(engine_tests LIBS harvane_engine SOURCES
  platform_files_test.cpp
  engine_text_test.cpp
  engine_dates_test.cpp
  engine_reader_test.cpp
  engine_discovery_test.cpp
  engine_output_test.cpp
  engine_qso_test.cpp
  engine_header_test.cpp
  engine_soapbox_test.cpp
  engine_run_test.cpp
  engine_run_report_test.cpp
  engine_cross_check_test.cpp
  engine_cross_check_run_test.cpp
  fault_discovery_test.cpp
  fault_log_content_test.cpp
  fault_output_test.cpp
  fuzz_regression_test.cpp
  # The benchmark's simulated contest: a source of known faults for the cross-check.
  ${PROJECT_SOURCE_DIR}/bench/contest_sim.cpp)
target_include_directories(engine_tests PRIVATE ${PROJECT_SOURCE_DIR}/bench)
