# SPDX-License-Identifier: GPL-3.0-or-later
# A log that cannot be held in memory. A program of its own: it replaces the global operator new,
# which the other tests (and the sanitizers' own) must keep.
add_unit_test(fault_memory_test SOURCES fault_memory_test.cpp LIBS harvane_engine)
