// SPDX-License-Identifier: GPL-3.0-or-later
// Drives a modal dialog from a test: acts on it as soon as it is shown, from inside its modal loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace harvane::testing {

// The action must close the dialog; one left open is closed here and reported, so that a failing
// test cannot hang.
class WhenModalShown {
 public:
  explicit WhenModalShown(std::function<void(QWidget*)> action) : action_(std::move(action)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  bool Ran() const { return ran_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    timer_.stop();
    ran_ = true;
    action_(modal);
    if (modal->isVisible()) {
      ADD_FAILURE() << "the dialog was left open";
      modal->close();
    }
  }

  std::function<void(QWidget*)> action_;
  QTimer timer_;
  bool ran_ = false;
};

}  // namespace harvane::testing
