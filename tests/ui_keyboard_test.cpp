// SPDX-License-Identifier: GPL-3.0-or-later
// The whole job by keyboard alone: the periods, the calendar, the radio groups, the directory
// dialog, the output paths, "Process", its question and "Cancel", driven with key events only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/datetime.h"
#include "support/modal_driver.h"
#include "support/temp_dir.h"
#include "support/window_run.h"
#include "ui/calendar_dialog.h"
#include "ui/directory_dialog.h"
#include "ui/log_table.h"
#include "ui/main_window.h"
#include "ui/radio_group.h"
#include "ui/sized_widgets.h"

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WaitForRun;
using testing::WhenModalShown;
using testing::WriteFile;

std::string S(const QString& text) {
  return text.toStdString();
}

// A key pressed and released where the keyboard focus is.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
  QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

void Type(const QString& text) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClicks(focus, text);
}

// Presses Tab until the target has the focus; false when it never gets it.
bool TabTo(QWidget* target) {
  for (int i = 0; i < 150; ++i) {
    if (QApplication::focusWidget() == target) return true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  return false;
}

std::string Named(const QWidget* w) {
  return w ? S(w->objectName()) + " " + S(w->metaObject()->className()) : "nothing";
}

// The dialog's focus widget, once the dialog is the active window.
void Activate(QWidget* dialog) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainWindowOptions options;
    options.Clock = [] { return EncodeDate(2011, 9, 1) + EncodeTime(10, 0, 0, 0); };
    options.ExecutablePath = dir / "app/logprocess";
    options.Calendar = &calendar;
    fs::create_directories(dir / "app");
    fs::create_directories(dir / "out");
    // A portable copy: the settings and errors files lie beside the executable.
    WriteFile(dir / "app/portable", "");
    window = std::make_unique<TfmMain>(std::move(options));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  TempDir dir;
  TfmCalendar calendar;
  std::unique_ptr<TfmMain> window;
};

TEST_F(KeyboardTest, RadioGroupIsOneTabStopAndArrowsMoveItsChoice) {
  TRadioGroup* group = window->rgSeparator;
  ASSERT_TRUE(TabTo(group->Button(0))) << "the selected button is the group's tab stop";
  const struct {
    int Key;
    int Selected;
  } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 2}, {Qt::Key_Right, 0},  // wraps at the end
               {Qt::Key_Left, 2},  {Qt::Key_Up, 1},   {Qt::Key_Left, 0}};
  for (const auto& step : steps) {
    Press(step.Key);
    EXPECT_EQ(group->ItemIndex(), step.Selected);
    EXPECT_EQ(QApplication::focusWidget(), group->Button(step.Selected));
  }

  // Tab and Shift+Tab leave the group from its selected button, whichever that is.
  Press(Qt::Key_Right);
  ASSERT_EQ(group->ItemIndex(), 1);
  Press(Qt::Key_Tab);
  EXPECT_FALSE(group->isAncestorOf(QApplication::focusWidget()))
      << Named(QApplication::focusWidget());
  Press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), group->Button(1));
  Press(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_FALSE(group->isAncestorOf(QApplication::focusWidget()))
      << Named(QApplication::focusWidget());

  // Arrows in the processing mode run its reaction, as a click does.
  ASSERT_TRUE(TabTo(window->rgProcessPeriods->Button(0)));
  Press(Qt::Key_Right);
  EXPECT_EQ(window->rgProcessPeriods->ItemIndex(), 1);
  EXPECT_TRUE(window->ebQsoWriteTo->isVisible());
  EXPECT_FALSE(window->ebQsoWriteTo2->isVisible());
  EXPECT_EQ(window->ebQsoWriteTo3->isVisible(), false);

  // A group without a choice is reached at its first button.
  window->rgSeparator->SetItemIndex(-1);
  ASSERT_TRUE(TabTo(group->Button(0)));
  Press(Qt::Key_Right);
  EXPECT_EQ(group->ItemIndex(), 1);
}

TEST_F(KeyboardTest, DateFieldOpensTheCalendarWithF4AndAltDown) {
  ASSERT_TRUE(TabTo(window->ckbUseDefaultPeriods));
  Press(Qt::Key_Space);
  ASSERT_FALSE(window->ckbUseDefaultPeriods->isChecked());
  ASSERT_TRUE(TabTo(window->ebPeriod2EndDate));
  const QString before = window->ebPeriod2EndDate->text();

  const struct {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    int InDialog;  // the key that leaves the calendar
    QString Expected;
  } cases[] = {
      {Qt::Key_F4, Qt::NoModifier, Qt::Key_Escape, before},
      {Qt::Key_Down, Qt::AltModifier, Qt::Key_Escape, before},
      // Enter applies the day moved to: today is 1 September, one day on is the 2nd.
      {Qt::Key_F4, Qt::NoModifier, Qt::Key_Return, "02-Sep-2011"},
      {Qt::Key_Down, Qt::AltModifier, Qt::Key_Enter, "02-Sep-2011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Key << " then " << c.InDialog);
    window->ebPeriod2EndDate->setText(before);
    WhenModalShown driver([&](QWidget* modal) {
      ASSERT_EQ(modal, &calendar);
      Activate(modal);
      EXPECT_EQ(S(calendar.windowTitle()), "Setting Period 2 End Date");
      Press(Qt::Key_Right);
      Press(c.InDialog);
    });
    Press(c.Key, c.Modifiers);
    EXPECT_TRUE(driver.Ran());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->ebPeriod2EndDate->text(), c.Expected);
    EXPECT_EQ(QApplication::focusWidget(), window->ebPeriod2EndDate);
  }

  // Other keys type into the field as usual.
  Press(Qt::Key_Down);
  Press(Qt::Key_F5);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(KeyboardTest, WholeRunWithoutAMouse) {
  const fs::path logs = dir.Path() / "contest/logs";
  WriteFile(logs / "G3ABC.log",
            "START-OF-LOG: 3.0\r\nCALLSIGN: G3ABC\r\nNAME: Alice\r\nSOAPBOX: Fine\r\n"
            "QSO: 14025 CW 2011-08-20 1201 G3ABC 599 MA K1AA 599 TN\r\nEND-OF-LOG:\r\n");
  WriteFile(logs / "K1AA.log",
            "START-OF-LOG: 3.0\r\nCALLSIGN: K1AA\r\nNAME: Ken\r\n"
            "QSO: 3525 CW 2011-08-21 0501 K1AA 599 TN G3ABC 599 MA\r\nEND-OF-LOG:\r\n");
  // Where the directory dialog's list starts: the contest folder, holding only "logs".
  TfmBackUp(nullptr).OpenDirectory(QString::fromStdString((dir.Path() / "contest").string()));

  // Step 1: the calendar picks a day and Escape leaves it; the defaults come back with Space.
  ASSERT_TRUE(TabTo(window->ckbUseDefaultPeriods));
  Press(Qt::Key_Space);
  ASSERT_TRUE(TabTo(window->ebPeriod1StartDate));
  WhenModalShown calendarDriver([](QWidget* modal) {
    Activate(modal);
    Press(Qt::Key_Escape);
  });
  Press(Qt::Key_F4);
  ASSERT_TRUE(calendarDriver.Ran());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), window->ebPeriod1StartDate);
  ASSERT_TRUE(TabTo(window->ckbUseDefaultPeriods));
  Press(Qt::Key_Space);
  ASSERT_TRUE(window->ckbUseDefaultPeriods->isChecked());
  EXPECT_EQ(S(window->ebPeriod1StartDate->text()), "20-Aug-2011");

  // Step 2: the source folder from the directory dialog.
  ASSERT_TRUE(TabTo(window->bnSourceBrowse));
  WhenModalShown directoryDriver([](QWidget* modal) {
    Activate(modal);
    auto* dialog = qobject_cast<TfmBackUp*>(modal);
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 5 && QApplication::focusWidget() != dialog->DirectoryListBox1; ++i)
      Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog->DirectoryListBox1);
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    for (int i = 0; i < 5 && QApplication::focusWidget() != dialog->bnAccept; ++i)
      Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog->bnAccept);
    Press(Qt::Key_Space);
  });
  Press(Qt::Key_Space);
  ASSERT_TRUE(directoryDriver.Ran());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), window->bnSourceBrowse);
  ASSERT_EQ(fs::path(S(window->ebSourceDir->text())), logs);

  // Steps 3 to 5: the colon separator and the output paths, typed.
  ASSERT_TRUE(TabTo(window->rgSeparator->Button(0)));
  Press(Qt::Key_Right);
  const std::pair<QLineEdit*, std::string> paths[] = {
      {window->ebHeaderWriteTo, dir / "out/header.txt"},
      {window->ebSoapboxWriteTo, dir / "out/soapbox.txt"},
      {window->ebQsoWriteTo, dir / "out/qso1.txt"},
      {window->ebQsoWriteTo2, dir / "out/qso2.txt"},
      {window->ebQsoWriteTo3, dir / "out/qso3.txt"},
  };
  for (const auto& [field, path] : paths) {
    ASSERT_TRUE(TabTo(field)) << S(field->objectName());
    Type(QString::fromStdString(path));
  }

  // Step 5's band designators, then step 6: the cross-check, a 7-minute window, modes not
  // matched, and the report's path typed.
  ASSERT_TRUE(TabTo(window->ckbBandDesignators));
  Press(Qt::Key_Space);
  ASSERT_TRUE(TabTo(window->ckbCrossCheck));
  Press(Qt::Key_Space);
  ASSERT_TRUE(TabTo(window->sbXcheckMinutes));
  Press(Qt::Key_Up);
  Press(Qt::Key_Up);
  ASSERT_TRUE(TabTo(window->ckbXcheckMatchMode));
  Press(Qt::Key_Space);
  ASSERT_TRUE(TabTo(window->ebXcheckWriteTo));
  Type(QString::fromStdString(dir / "out/xcheck.csv"));
  EXPECT_TRUE(window->ckbBandDesignators->isChecked());
  EXPECT_TRUE(window->ckbCrossCheck->isChecked());
  EXPECT_EQ(window->sbXcheckMinutes->value(), 7);
  EXPECT_FALSE(window->ckbXcheckMatchMode->isChecked());

  // Alt+P, and Enter answers the advisory's question with its default, Yes.
  std::string asked;
  WhenModalShown questionDriver([&asked](QWidget* modal) {
    Activate(modal);
    asked = S(modal->findChild<QLabel*>("qt_msgbox_label")->text());
    // The box takes the key wherever its own focus is.
    QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
    QTest::keyClick(target, Qt::Key_Return);
  });
  Press(Qt::Key_P, Qt::AltModifier);
  // A mnemonic presses its button visibly: the click follows a moment later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return questionDriver.Ran(); }, 5000));
  // What a window manager does when a message box closes; the offscreen platform does not.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  EXPECT_EQ(asked, "Each period's QSOs will be written to a separate file -- Ok?");
  // Two small logs: the run may be over already.
  ASSERT_TRUE(WaitForRun(*window));
  EXPECT_EQ(S(window->pbProgress->text()), "2 of 2 logs");

  EXPECT_EQ(ReadFile(dir / "out/header.txt"),
            "G3ABC:N/A:N/A:Alice:N/A\r\nK1AA:N/A:N/A:Ken:N/A\r\n");
  EXPECT_NE(ReadFile(dir / "out/qso1.txt").find("20 2011-08-20 1201 G3ABC 599 MA K1AA 599 TN"),
            std::string::npos);
  EXPECT_NE(ReadFile(dir / "out/qso3.txt").find("80 2011-08-21 0501 K1AA"), std::string::npos);
  // Each side names the other on another band.
  EXPECT_EQ(ReadFile(dir / "out/xcheck.csv"),
            "log,station,line,date,time,band,mode,worked,class,dupe,detail,other_log,other_line\r\n"
            "G3ABC.log,G3ABC,5,2011-08-20,1201,20,CW,K1AA,not in log,no,,,\r\n"
            "K1AA.log,K1AA,4,2011-08-21,0501,80,CW,G3ABC,not in log,no,,,\r\n");
  ASSERT_EQ(window->LogRows->columnCount(), LogTableModel::kCrossCheckEnd);
  EXPECT_EQ(S(window->LogRows->index(0, LogTableModel::kNotInLog).data().toString()), "1");
  EXPECT_EQ(QApplication::focusWidget(), window->ebXcheckWriteTo)
      << "the focus is back where it was";

  // Alt+C closes the window and saves the choices.
  Press(Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
  const std::string saved = ReadFile(dir / "app/OstrelLogProcess.rst");
  EXPECT_NE(saved.find("COL_SEP_INDEX=1"), std::string::npos);
  EXPECT_NE(saved.find("\r\nXCHECK=YES\r\nXCHECK_MINUTES=7\r\nXCHECK_MATCH_MODE=NO\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace harvane
