// SPDX-License-Identifier: GPL-3.0-or-later
// Test main for window tests: Qt's offscreen platform, so no display is needed.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests at build time must not need a display or a QApplication.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("TZ", "UTC", 0);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
