// SPDX-License-Identifier: GPL-3.0-or-later
// The real message boxes and save dialog behind the window's dialog interface: their kinds,
// buttons, captions, and what the save dialog keeps between uses.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "support/modal_driver.h"
#include "support/temp_dir.h"
#include "ui/user_dialogs.h"

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace harvane {
namespace {

using testing::TempDir;

// Acts on the next modal dialog, which must be of type T.
template <typename T>
class WhenShown {
 public:
  // Hands testing::WhenModalShown a callback that takes the modal widget, checks that it is a T
  // and only then runs the action on it.
  explicit WhenShown(std::function<void(T&)> action)
      : driver_([action = std::move(action)](QWidget* modal) {
          // qobject_cast yields null for a widget of another type, so an unexpected dialog fails
          // the test instead of being acted on.
          if (T* dialog = qobject_cast<T*>(modal)) {
            action(*dialog);
          } else {
            ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className();
          }
        }) {}
  // The tests check this after the call under test, so that a dialog that never appeared cannot
  // pass with none of its expectations checked.
  bool Ran() const { return driver_.Ran(); }

 private:
  testing::WhenModalShown driver_;
};

// Each case presses one button and expects its answer: Yes gives true, No gives false.
TEST(QtUserDialogsTest, QuestionHasTheQuestionIconWithYesAndNo) {
  const struct {
    QMessageBox::StandardButton Pressed;
    bool Answer;
  } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::No, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer ? "Yes" : "No");
    // Fresh dialogs and a fresh driver for each case keep one case's driver from answering the
    // other case's box.
    QtUserDialogs dialogs;
    WhenShown<QMessageBox> driver([&c](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle(), "Header not captured.");
      EXPECT_EQ(box.text(), "NOTE:Header information will not be captured -- Ok?");
      EXPECT_EQ(box.icon(), QMessageBox::Question);
      EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
      // Clicking the button closes the box, which lets AskYesNo return with the answer that
      // belongs to that button.
      box.button(c.Pressed)->click();
    });
    // The text comes before the title here, matching the box's text and window title that the
    // driver checks.
    EXPECT_EQ(dialogs.AskYesNo(nullptr, "NOTE:Header information will not be captured -- Ok?",
                               "Header not captured."),
              c.Answer);
    EXPECT_TRUE(driver.Ran());
  }
}

// Refusals carry the warning icon, failures the error icon.
TEST(QtUserDialogsTest, MessagesHaveOnlyAnOkButtonAndTheIconOfTheirKind) {
  const struct {
    const char* Kind;
    // Wrapping each call in the same signature lets one loop drive both kinds of message.
    std::function<void(QtUserDialogs&, const QString&)> Show;
    QMessageBox::Icon Icon;
  } cases[] = {
      {"message", [](QtUserDialogs& d, const QString& t) { d.ShowMessage(nullptr, t); },
       QMessageBox::Warning},
      {"error", [](QtUserDialogs& d, const QString& t) { d.ShowError(nullptr, t); },
       QMessageBox::Critical},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    QtUserDialogs dialogs;
    WhenShown<QMessageBox> driver([&c](QMessageBox& box) {
      EXPECT_EQ(box.text(), "ERROR: Please specify the source directory");
      EXPECT_EQ(box.icon(), c.Icon);
      EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
      box.button(QMessageBox::Ok)->click();
    });
    c.Show(dialogs, "ERROR: Please specify the source directory");
    EXPECT_TRUE(driver.Ran());
  }
}

TEST(QtUserDialogsTest, SaveDialogShowsWhatTheBrowseSetAndRemembersTheFile) {
  TempDir dir;
  const QString chosen = QString::fromStdString(dir / "header.txt");
  // The state is filled as a header browse would leave it, and the dialog is expected to show each
  // of these settings.
  SaveDialogState state;
  state.Configured = true;
  state.Title = "Save Header Info To ";
  state.InitialDir = QString::fromStdString(dir.Path().string());
  state.OverwritePrompt = true;
  state.KeepWorkingDir = true;
  QtUserDialogs dialogs;

  // The sentinel shows whether ChooseSaveFile wrote the result at all.
  QString result = "unchanged";
  {
    WhenShown<QFileDialog> driver([&](QFileDialog& d) {
      EXPECT_EQ(d.windowTitle(), "Save Header Info To ");
      EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(d.directory().absolutePath(), state.InitialDir);
      EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite));
      // Either no filter list or only the single all-files filter is accepted.
      EXPECT_TRUE(d.nameFilters().isEmpty() || d.nameFilters() == QStringList{"All Files (*)"});
      EXPECT_EQ(d.defaultSuffix(), "");
      d.selectFile(chosen);
      static_cast<QDialog&>(d).accept();  // as the Save button does
    });
    EXPECT_TRUE(dialogs.ChooseSaveFile(nullptr, state, result));
    EXPECT_TRUE(driver.Ran());
  }
  // On acceptance the chosen file reaches both the caller's result and the state, which keeps it
  // for the next showing.
  EXPECT_EQ(result, chosen);
  EXPECT_EQ(state.LastFileName, chosen);

  // The next showing offers the last file; cancelling it changes nothing.
  {
    WhenShown<QFileDialog> driver([&](QFileDialog& d) {
      EXPECT_EQ(d.windowTitle(), "Save Header Info To ");
      // value(0) gives an empty string when nothing is selected, so a missing selection fails the
      // comparison instead of reading past the list.
      EXPECT_EQ(d.selectedFiles().value(0), chosen);
      d.reject();
    });
    // A rejected dialog makes ChooseSaveFile return false and leaves both the result and the
    // remembered file as they were.
    EXPECT_FALSE(dialogs.ChooseSaveFile(nullptr, state, result));
    EXPECT_TRUE(driver.Ran());
  }
  EXPECT_EQ(result, chosen);
  EXPECT_EQ(state.LastFileName, chosen);
}

// A default state has Configured unset, so neither the header title nor the soapbox title may
// appear.
TEST(QtUserDialogsTest, SaveDialogBeforeAnyHeaderBrowseHasTheStandardTitle) {
  SaveDialogState state;
  QtUserDialogs dialogs;
  QString result = "unchanged";
  WhenShown<QFileDialog> driver([](QFileDialog& d) {
    EXPECT_NE(d.windowTitle(), "Save Header Info To ");
    EXPECT_NE(d.windowTitle(), "Save Soapbox Info To ");
    d.reject();
  });
  EXPECT_FALSE(dialogs.ChooseSaveFile(nullptr, state, result));
  EXPECT_TRUE(driver.Ran());
  // Cancelling must not touch the caller's string, so the sentinel survives.
  EXPECT_EQ(result, "unchanged");
}

}  // namespace
}  // namespace harvane
