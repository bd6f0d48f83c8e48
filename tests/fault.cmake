# SPDX-License-Identifier: GPL-3.0-or-later
# A log that cannot be held in memory. A program of its own: it replaces the global operator new,
# which the other tests (and the sanitizers' own) must keep.
add_unit_test(fault_memory_test SOURCES fault_memory_test.cpp LIBS harvane_engine)

# The batch command built with a fault-injection hook in place of the platform's empty one (never
# installed): batch_tests kill, stop and race it at chosen points of a run.
add_executable(logprocess-batch-faults ${PROJECT_SOURCE_DIR}/src/app/batch_main.cpp
               support/fault_injection.cpp)
target_link_libraries(logprocess-batch-faults PRIVATE harvane_setup harvane_version)
