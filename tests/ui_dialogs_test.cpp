// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar dialog behind the six period date fields and the directory dialog behind the two
// directory Browse buttons, driven as the user drives them while they are shown modally.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/date_conversion.h"
#include "platform/datetime.h"
#include "support/modal_driver.h"
#include "support/temp_dir.h"
#include "ui/calendar_dialog.h"
#include "ui/directory_dialog.h"
#include "ui/main_window.h"
#include "ui/user_dialogs.h"

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace harvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

// Conversions between QString and std::string through Qt's UTF-8 conversions, used for messages
// and comparisons.
std::string S(const QString& text) {
  return text.toStdString();
}
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Records the messages the window and the dialogs show; nothing here asks questions.
class RecordingDialogs : public UserDialogs {
 public:
  // Every message in the order it was shown; cases that expect messages compare the whole list and
  // clear it first.
  std::vector<std::string> Messages;

  void ShowMessage(QWidget*, const QString& text) override { Messages.push_back(S(text)); }
  // Questions, error boxes and save dialogs each fail the test; AskYesNo then answers no and
  // ChooseSaveFile reports no file chosen.
  bool AskYesNo(QWidget*, const QString& text, const QString&) override {
    ADD_FAILURE() << "unexpected question: " << S(text);
    return false;
  }
  void ShowError(QWidget*, const QString& text) override {
    ADD_FAILURE() << "unexpected error box: " << S(text);
  }
  bool ChooseSaveFile(QWidget*, SaveDialogState&, QString&) override {
    ADD_FAILURE() << "unexpected save dialog";
    return false;
  }
};

using testing::WhenModalShown;

// A fixed clock: the given day at 23:59, so the window's "today" is that date whatever the real
// date is.
ClockFunction At(int year, int month, int day) {
  return [=] { return EncodeDate(year, month, day) + EncodeTime(23, 59, 0, 0); };
}

// The main window over an injected calendar dialog, opened on 10 March 2026 with the period
// fields unlocked.
class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainWindowOptions options;
    options.Dialogs = &dialogs;
    options.Clock = At(2026, 3, 10);
    // The executable path and the file beside it both lie inside dir, which goes away after each
    // test.
    options.ExecutablePath = dir / "app/logprocess";
    WriteFile(dir / "app/portable", "");
    // The calendar is a member injected into the window, so tests can read its state after it
    // closes.
    options.Calendar = &calendar;
    window = std::make_unique<TfmMain>(std::move(options));
    // Unchecking default periods unlocks the six date fields; LockedFieldsDoNotOpenTheCalendar
    // checks it again to lock them.
    window->ckbUseDefaultPeriods->setChecked(false);
    window->show();
    // Clicks are only sent once the window is mapped, or they could miss it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  std::vector<QLineEdit*> Fields() const {
    return {window->ebPeriod1StartDate, window->ebPeriod1EndDate,   window->ebPeriod2StartDate,
            window->ebPeriod2EndDate,   window->ebPeriod3StartDate, window->ebPeriod3EndDate};
  }

  // Double-clicks the field; action runs on the calendar once it is shown.
  bool DoubleClick(QLineEdit* field, std::function<void(TfmCalendar&)> action) {
    // The driver must exist before the double-click, because the modal loop blocks mouseDClick
    // until the dialog closes; its zero-interval timer fires inside that loop. action is captured
    // by reference, which holds because the driver lives only within this call.
    WhenModalShown driver([this, &action](QWidget* modal) {
      EXPECT_EQ(modal, &calendar);
      action(calendar);
    });
    QTest::mouseDClick(field, Qt::LeftButton);
    // False when no modal dialog was shown, as for locked fields.
    return driver.Ran();
  }

  TempDir dir;
  RecordingDialogs dialogs;
  TfmCalendar calendar;
  // Declared last so it is destroyed first, while the calendar and the dialogs it points to still
  // exist.
  std::unique_ptr<TfmMain> window;
};

TEST_F(CalendarTest, EachFieldOpensWithItsCaptionOnTodayAndApplyWritesTheDate) {
  const char* captions[] = {"Setting Period1 Start Date",  "Setting Period 1 End Date",
                            "Setting Period 2 Start Date", "Setting Period 2 End Date",
                            "Setting Period 3 Start Date", "Setting Period 3 End Date"};
  const std::vector<QLineEdit*> fields = Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(captions[i]);
    // All six fields are reset each round, so the check below proves that only field i changed.
    for (QLineEdit* f : fields)
      f->setText("20-Aug-2011");
    QString caption;
    QDate opened;
    bool appliedAtShow = true;
    // The values are captured while the dialog is shown; Apply then closes it and ends the modal
    // loop.
    const bool shown = DoubleClick(fields[i], [&](TfmCalendar& c) {
      caption = c.windowTitle();
      opened = c.MonthCalendar1->selectedDate();
      appliedAtShow = c.Applied;
      c.bnApply->click();
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(S(caption), captions[i]);
    EXPECT_EQ(opened, QDate(2026, 3, 10)) << "opens on today, not on the field's date";
    EXPECT_FALSE(appliedAtShow);
    EXPECT_TRUE(calendar.Applied);
    for (std::size_t j = 0; j < fields.size(); ++j)
      EXPECT_EQ(fields[j]->text(), i == j ? "10-Mar-2026" : "20-Aug-2011") << j;
  }
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(CalendarTest, PickedDateIsWrittenInEnglishWhateverTheLocale) {
  // previous holds the default locale so it can be restored after the cases.
  const QLocale previous;
  // Under German, Oct, Dec, Mar and May are abbreviated Okt, Dez, Mär and Mai, so each case picks
  // a month whose name would differ; days below 10 also check the leading zero.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const struct {
    QDate Picked;
    const char* Text;
  } cases[] = {
      {QDate(2011, 10, 5), "05-Oct-2011"},
      {QDate(2024, 12, 31), "31-Dec-2024"},
      {QDate(2026, 3, 1), "01-Mar-2026"},
      {QDate(2027, 5, 9), "09-May-2027"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    ASSERT_TRUE(DoubleClick(window->ebPeriod2EndDate, [&](TfmCalendar& cal) {
      cal.MonthCalendar1->setSelectedDate(c.Picked);
      cal.bnApply->click();
    }));
    EXPECT_EQ(S(window->ebPeriod2EndDate->text()), c.Text);
    // The written text must parse back as a period date with the time 2359.
    EXPECT_NO_THROW(PeriodDateTime(S(window->ebPeriod2EndDate->text()), "2359"));
  }
  QLocale::setDefault(previous);
}

TEST_F(CalendarTest, LeavingWithoutApplyKeepsTheField) {
  const struct {
    const char* Way;
    std::function<void(TfmCalendar&)> Leave;
  } ways[] = {
      {"Cancel", [](TfmCalendar& c) { c.bnCancel->click(); }},
      {"close box", [](TfmCalendar& c) { c.close(); }},
      {"Escape on the calendar grid",
       [](TfmCalendar& c) {
         // The day grid of QCalendarWidget is an item view among its children; findChild returns
         // the first one.
         QAbstractItemView* grid = c.MonthCalendar1->findChild<QAbstractItemView*>();
         // In this void lambda a failed ASSERT returns from the lambda only, and the driver then
         // closes the dialog and reports it.
         ASSERT_NE(grid, nullptr);
         QTest::keyClick(grid, Qt::Key_Escape);
       }},
      {"Escape on the Apply button",
       [](TfmCalendar& c) { QTest::keyClick(c.bnApply, Qt::Key_Escape); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.Way);
    window->ebPeriod3StartDate->setText("21-Aug-2011");
    ASSERT_TRUE(DoubleClick(window->ebPeriod3StartDate, [&](TfmCalendar& c) {
      c.MonthCalendar1->setSelectedDate(QDate(2026, 4, 1));
      w.Leave(c);
      // Checked inside the action, while the modal loop still runs, so each way must hide the
      // dialog by itself.
      EXPECT_FALSE(c.isVisible());
    }));
    // A date was selected above, yet without Apply the flag stays false and the field keeps its
    // text.
    EXPECT_FALSE(calendar.Applied);
    EXPECT_EQ(window->ebPeriod3StartDate->text(), "21-Aug-2011");
  }
}

// Records the key presses that reach a widget.
class KeyRecorder : public QObject {
 public:
  std::vector<int> Keys;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Returning false lets every event go on to the grid; the recorder only observes.
    if (event->type() == QEvent::KeyPress) Keys.push_back(static_cast<QKeyEvent*>(event)->key());
    return false;
  }
};

TEST_F(CalendarTest, EscapeIsConsumedByTheDialog) {
  // The grid can be found before the dialog is shown, since the calendar is a member that already
  // exists.
  QAbstractItemView* grid = calendar.MonthCalendar1->findChild<QAbstractItemView*>();
  ASSERT_NE(grid, nullptr);
  KeyRecorder recorder;
  grid->installEventFilter(&recorder);
  ASSERT_TRUE(DoubleClick(window->ebPeriod1StartDate, [&](TfmCalendar& c) {
    // Keys are sent only once the dialog is the active window, so they reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c));
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Escape);
  }));
  // Right reached the grid while Escape was taken before it, so one key is recorded.
  EXPECT_EQ(recorder.Keys, std::vector<int>{Qt::Key_Right}) << "the grid never sees Escape";
}

TEST_F(CalendarTest, EveryShowingStartsUnappliedOnToday) {
  ASSERT_TRUE(DoubleClick(window->ebPeriod1EndDate, [](TfmCalendar& c) {
    c.MonthCalendar1->setSelectedDate(QDate(2026, 8, 15));
    c.bnApply->click();
  }));
  ASSERT_EQ(window->ebPeriod1EndDate->text(), "15-Aug-2026");
  ASSERT_TRUE(calendar.Applied);

  bool appliedAtShow = true;
  QDate opened;
  ASSERT_TRUE(DoubleClick(window->ebPeriod1EndDate, [&](TfmCalendar& c) {
    appliedAtShow = c.Applied;
    opened = c.MonthCalendar1->selectedDate();
    // Escape on the dialog itself leaves it without applying.
    QTest::keyClick(&c, Qt::Key_Escape);
  }));
  EXPECT_FALSE(appliedAtShow);
  // Each showing opens on the clock's date, not on the date applied before nor on the field's
  // text.
  EXPECT_EQ(opened, QDate(2026, 3, 10)) << "not the day picked before";
  EXPECT_FALSE(calendar.Applied);
  EXPECT_EQ(window->ebPeriod1EndDate->text(), "15-Aug-2026");
}

TEST_F(CalendarTest, OpensCentredOverTheMainWindow) {
  QRect placed;
  ASSERT_TRUE(DoubleClick(window->ebPeriod2StartDate, [&](TfmCalendar& c) {
    placed = c.frameGeometry();
    c.bnCancel->click();
  }));
  // The centres may differ by up to 3 pixels either way.
  const QPoint offset = placed.center() - window->frameGeometry().center();
  EXPECT_LE(std::abs(offset.x()), 3) << offset.x();
  EXPECT_LE(std::abs(offset.y()), 3) << offset.y();
}

TEST_F(CalendarTest, LockedFieldsDoNotOpenTheCalendar) {
  window->ckbUseDefaultPeriods->setChecked(true);
  for (QLineEdit* field : Fields()) {
    SCOPED_TRACE(S(field->objectName()));
    const QString before = field->text();
    // With the fields locked no modal dialog is shown, so the action never runs and Ran stays
    // false.
    EXPECT_FALSE(DoubleClick(field, [](TfmCalendar& c) { c.close(); }));
    // Lets any queued event that could open the calendar run before its visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(calendar.isVisible());
    EXPECT_EQ(field->text(), before);
  }
}

// Trimmed texts of the directory list's entries.
QStringList Entries(const TfmBackUp& d) {
  // Texts are trimmed, so comparisons ignore leading and trailing spaces.
  QStringList entries;
  for (int i = 0; i < d.DirectoryListBox1->count(); ++i)
    entries.append(d.DirectoryListBox1->item(i)->text().trimmed());
  return entries;
}

// "/" and one entry per level of the path.
QStringList Levels(const std::string& path) {
  // Example: "/tmp/x/tree" gives "/", "tmp", "x" and "tree", four levels.
  QStringList levels{"/"};
  for (const QString& part : Q(path).split('/', Qt::SkipEmptyParts))
    levels.append(part);
  return levels;
}

// The entries after the path's levels.
QStringList Subdirectories(const TfmBackUp& d, const std::string& path) {
  // Example: for a path of four levels, entries from index 4 on are the subdirectories.
  return Entries(d).mid(Levels(path).size());
}

// The order of subdirectories is not asserted; the sort is case-sensitive, so "Zeta" comes before
// "b" and "c".
QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

int RowOf(const TfmBackUp& d, const QString& text) {
  const QStringList entries = Entries(d);
  // The last match, so a subdirectory named like a level above it is found after the levels; -1
  // when absent.
  return static_cast<int>(entries.lastIndexOf(text));
}

// A directory tree and the main window whose Browse buttons open the directory dialog.
class DirectoryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // a holds b, c and Zeta and a plain file that must not be listed; logs is a second
    // subdirectory of the root.
    for (const char* sub : {"a/b", "a/c", "a/Zeta", "logs"})
      fs::create_directories(root + "/" + sub);
    WriteFile(root + "/a/file.log", "not a directory");
    MainWindowOptions options;
    options.Dialogs = &dialogs;
    options.Clock = At(2026, 3, 10);
    options.ExecutablePath = dir / "app/logprocess";
    WriteFile(dir / "app/portable", "");
    window = std::make_unique<TfmMain>(std::move(options));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // Clicks the Browse button; action runs on the directory dialog once it is shown.
  bool Browse(QPushButton* button, std::function<void(TfmBackUp&)> action) {
    WhenModalShown driver([&action](QWidget* modal) {
      // The modal must be a TfmBackUp; otherwise the lambda returns and the driver closes the
      // dialog and reports it.
      auto* d = qobject_cast<TfmBackUp*>(modal);
      ASSERT_NE(d, nullptr);
      action(*d);
    });
    button->click();
    return driver.Ran();
  }

  TempDir dir;
  // canonical resolves symbolic links in the temporary path, so the expected paths hold none.
  std::string root = fs::canonical(dir.Path()).string() + "/tree";
  RecordingDialogs dialogs;
  std::unique_ptr<TfmMain> window;
};

TEST_F(DirectoryDialogTest, BothButtonsOpenTheSameDialog) {
  for (QPushButton* button : {window->bnSourceBrowse, window->bnDestBrowse}) {
    SCOPED_TRACE(S(button->objectName()));
    QString startedOn;
    QRect placed;
    ASSERT_TRUE(Browse(button, [&](TfmBackUp& d) {
      EXPECT_EQ(d.windowTitle(), "Source of Logs");
      // Neither a close box nor a system menu, so Apply and Cancel are the ways out offered.
      EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
      EXPECT_FALSE(d.windowFlags() & Qt::WindowSystemMenuHint);
      EXPECT_EQ(d.gbDriveDir->title(), "  Drive/Directory  ");
      EXPECT_EQ(d.bnAccept->text(), "Apply");
      EXPECT_EQ(d.bnCancel->text(), "Cancel");
      ASSERT_GE(d.DriveComboBox1->count(), 1);
      EXPECT_EQ(d.DriveComboBox1->itemText(0), "/");
      EXPECT_FALSE(d.Accepted);
      startedOn = d.CurrentDirectory();
      placed = d.frameGeometry();
      d.bnCancel->click();
    }));
    // LastDirectory is static and shared by every dialog, so both buttons start where it points.
    EXPECT_EQ(startedOn, TfmBackUp::LastDirectory());
    const QPoint offset = placed.center() - window->frameGeometry().center();
    EXPECT_LE(std::abs(offset.x()), 3) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 3) << offset.y();
  }
  // Cancel on both dialogs left the fields empty.
  EXPECT_EQ(window->ebSourceDir->text(), "");
  EXPECT_EQ(window->ebDestinationDir->text(), "");
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(DirectoryDialogTest, ListShowsThePathThenTheSubdirectories) {
  // Built directly instead of through the window, so it is not modal and the test drives it
  // without a driver.
  TfmBackUp d(&dialogs);
  d.show();
  d.OpenDirectory(Q(root + "/a"));
  EXPECT_EQ(d.CurrentDirectory(), Q(root + "/a"));
  EXPECT_EQ(Entries(d), Levels(root + "/a") + Subdirectories(d, root + "/a"));
  EXPECT_EQ(Sorted(Subdirectories(d, root + "/a")), (QStringList{"Zeta", "b", "c"}));
  // Example: for root "/tmp/x/tree", root/a has five levels and the marked row is 4, the last
  // level.
  EXPECT_EQ(d.ItemIndex(), Levels(root + "/a").size() - 1) << "the current directory is marked";

  // Opening a level above goes back up.
  d.OpenEntry(static_cast<int>(Levels(root).size()) - 1);
  EXPECT_EQ(d.CurrentDirectory(), Q(root));
  EXPECT_EQ(Entries(d).mid(0, Levels(root).size()), Levels(root));
  EXPECT_EQ(Sorted(Subdirectories(d, root)), (QStringList{"a", "logs"}));

  EXPECT_EQ(TfmBackUp::Drives().value(0), "/");
  for (const QString& drive : TfmBackUp::Drives())
    EXPECT_TRUE(drive.startsWith('/')) << S(drive);
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(DirectoryDialogTest, ChoosingADirectoryFillsTheFieldWithTheCaretAtTheEnd) {
  window->ebSourceDir->setText("/previous");
  ASSERT_TRUE(Browse(window->bnSourceBrowse, [&](TfmBackUp& d) {
    d.OpenDirectory(Q(root));
    const int row = RowOf(d, "a");
    ASSERT_GT(row, 0);
    // Focus goes to the list so the Return key reaches it.
    d.DirectoryListBox1->setFocus();
    d.DirectoryListBox1->setCurrentRow(row);
    QTest::keyClick(d.DirectoryListBox1, Qt::Key_Return);
    EXPECT_EQ(d.CurrentDirectory(), Q(root + "/a"));
    EXPECT_TRUE(d.isVisible()) << "Enter opens the entry, it does not close the dialog";
    d.bnAccept->click();
  }));
  EXPECT_EQ(window->ebSourceDir->text(), Q(root + "/a"));
  // The caret sits at the end of the new text.
  EXPECT_EQ(window->ebSourceDir->cursorPosition(), window->ebSourceDir->text().size());

  // A double-click opens an entry too.
  window->ebDestinationDir->setText("/previous");
  // The caret is moved to the start, so the check after Apply shows that setting the text moved
  // it.
  window->ebDestinationDir->setCursorPosition(0);
  ASSERT_TRUE(Browse(window->bnDestBrowse, [&](TfmBackUp& d) {
    // The second dialog starts in root/a, where the first left the list, so "b" is among its
    // entries.
    const int row = RowOf(d, "b");
    ASSERT_GT(row, 0);
    QListWidget* list = d.DirectoryListBox1;
    list->scrollToItem(list->item(row));
    const QRect rect = list->visualItemRect(list->item(row));
    // A real double-click: press and release, then the double-click event.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(d.CurrentDirectory(), Q(root + "/a/b"));
    d.bnAccept->click();
  }));
  EXPECT_EQ(window->ebDestinationDir->text(), Q(root + "/a/b"));
  EXPECT_EQ(window->ebDestinationDir->cursorPosition(), window->ebDestinationDir->text().size());
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(DirectoryDialogTest, ApplyOutcomesForEitherField) {
  const std::string chosen = root + "/a";
  const struct {
    const char* Name;
    std::string Other;  // the other field's text
    std::function<void(TfmBackUp&)> Act;
    // True when the target field gets chosen; false when it keeps "/previous".
    bool Changes;
    std::vector<std::string> Messages;
  } cases[] = {
      {"an opened directory",
       "",
       [&](TfmBackUp& d) {
         d.OpenDirectory(Q(chosen));
         d.bnAccept->click();
       },
       true,
       {}},
      {"a highlighted entry counts only by its index",
       "",
       [&](TfmBackUp& d) {
         d.OpenDirectory(Q(chosen));
         // A highlighted "c" does not apply root/a/c: the opened directory root/a is what Apply
         // writes.
         d.DirectoryListBox1->setCurrentRow(RowOf(d, "c"));
         d.bnAccept->click();
       },
       true,
       {}},
      {"the root entry highlighted",
       "",
       [&](TfmBackUp& d) {
         d.OpenDirectory(Q(chosen));
         // Row 0 is "/"; Apply then closes the dialog without changing the field or showing a
         // message.
         d.DirectoryListBox1->setCurrentRow(0);
         d.bnAccept->click();
         EXPECT_FALSE(d.isVisible());
       },
       false,
       {}},
      {"no highlighted entry",
       "",
       [&](TfmBackUp& d) {
         d.OpenDirectory(Q(chosen));
         // With no row highlighted Apply shows a message and keeps the dialog open, so Cancel must
         // close it before the driver reports it.
         d.DirectoryListBox1->setCurrentRow(-1);
         d.bnAccept->click();
         EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
         EXPECT_FALSE(d.Accepted);
         d.bnCancel->click();
       },
       false,
       {"Please specify a path to the logs"}},
      {"the other field's directory in other letter case",
       S(Q(chosen).toUpper()),
       [&](TfmBackUp& d) {
         // The other field holds chosen in capitals, and the comparison ignores letter case, so
         // Apply is refused.
         d.OpenDirectory(Q(chosen));
         d.bnAccept->click();
       },
       false,
       {"NOTE:Source and Destination directories must be different"}},
      {"the other field's directory with a trailing slash",
       chosen + "/",
       [&](TfmBackUp& d) {
         // A trailing slash makes the other field's text count as a different directory.
         d.OpenDirectory(Q(chosen));
         d.bnAccept->click();
       },
       true,
       {}},
      {"Cancel",
       "",
       [&](TfmBackUp& d) {
         d.OpenDirectory(Q(chosen));
         d.bnCancel->click();
       },
       false,
       {}},
      {"Escape",
       "",
       [&](TfmBackUp& d) {
         d.OpenDirectory(Q(chosen));
         QTest::keyClick(d.DirectoryListBox1, Qt::Key_Escape);
         EXPECT_FALSE(d.isVisible());
       },
       false,
       {}},
  };
  const struct {
    QPushButton* Button;
    QLineEdit* Target;
    QLineEdit* Other;
  } roles[] = {{window->bnSourceBrowse, window->ebSourceDir, window->ebDestinationDir},
               {window->bnDestBrowse, window->ebDestinationDir, window->ebSourceDir}};
  // Every case runs for both buttons, with the messages cleared and both fields reset first.
  for (const auto& r : roles) {
    for (const auto& c : cases) {
      SCOPED_TRACE(S(r.Button->objectName()) + ": " + c.Name);
      dialogs.Messages.clear();
      r.Target->setText("/previous");
      r.Other->setText(Q(c.Other));
      ASSERT_TRUE(Browse(r.Button, c.Act));
      EXPECT_EQ(r.Target->text(), c.Changes ? Q(chosen) : QString("/previous"));
      EXPECT_EQ(r.Other->text(), Q(c.Other));
      EXPECT_EQ(dialogs.Messages, c.Messages);
    }
  }
}

TEST_F(DirectoryDialogTest, EscapeIsConsumedByTheDialog) {
  KeyRecorder recorder;
  ASSERT_TRUE(Browse(window->bnSourceBrowse, [&](TfmBackUp& d) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.OpenDirectory(Q(root));
    // The filter goes on after the list is filled, while the dialog is shown.
    d.DirectoryListBox1->installEventFilter(&recorder);
    QTest::keyClick(d.DirectoryListBox1, Qt::Key_Down);
    QTest::keyClick(d.DirectoryListBox1, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
  }));
  EXPECT_EQ(recorder.Keys, std::vector<int>{Qt::Key_Down}) << "the list never sees Escape";
  EXPECT_EQ(window->ebSourceDir->text(), "");
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(DirectoryDialogTest, NextBrowseStartsWhereTheLastOneLeftTheList) {
  ASSERT_TRUE(Browse(window->bnSourceBrowse, [&](TfmBackUp& d) {
    d.OpenDirectory(Q(root + "/a/c"));
    d.bnCancel->click();
  }));
  QString startedOn;
  QString marked;
  ASSERT_TRUE(Browse(window->bnDestBrowse, [&](TfmBackUp& d) {
    startedOn = d.CurrentDirectory();
    // The marked row is the last level of root/a/c, which is "c".
    marked = d.DirectoryListBox1->currentItem()->text().trimmed();
    d.bnAccept->click();
  }));
  EXPECT_EQ(startedOn, Q(root + "/a/c"));
  EXPECT_EQ(marked, "c");
  // Apply with nothing changed writes the directory the dialog started on.
  EXPECT_EQ(window->ebDestinationDir->text(), Q(root + "/a/c"));
  EXPECT_EQ(window->ebSourceDir->text(), "");
}

TEST_F(DirectoryDialogTest, PathThatIsNoDirectoryOpensItsNearestExistingParent) {
  TfmBackUp d(&dialogs);
  d.show();
  const struct {
    std::string path;
    std::string opened;
  } cases[] = {
      {root + "/missing", root},
      {root + "/missing/deeper/still", root},
      {root + "/a/file.log", root + "/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Each path opens the nearest existing directory above it, and LastDirectory follows it.
    d.OpenDirectory(Q(c.path));
    EXPECT_EQ(d.CurrentDirectory(), Q(c.opened));
    EXPECT_EQ(TfmBackUp::LastDirectory(), Q(c.opened));
  }
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(DirectoryDialogTest, UnreadableDirectoryShowsNoSubdirectories) {
  // Permission bits do not stop the superuser from reading the directory.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string locked = root + "/a";
  fs::permissions(locked, fs::perms::none);
  TfmBackUp d(&dialogs);
  d.show();
  d.OpenDirectory(Q(locked));
  const QStringList entries = Entries(d);
  // Permissions are restored at once so that TempDir can remove the tree afterwards.
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(entries, Levels(locked));
  EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(DirectoryDialogTest, ChangingTheDriveOpensItsRoot) {
  TfmBackUp d(&dialogs);
  d.show();
  d.OpenDirectory(Q(root + "/a"));
  ASSERT_EQ(d.DriveComboBox1->itemText(0), "/");
  d.DriveComboBox1->setCurrentIndex(0);
  // The handler is called directly, since Qt emits no change signal when the index was already 0.
  d.DriveComboBox1Change();
  EXPECT_EQ(d.CurrentDirectory(), "/");
  EXPECT_EQ(Entries(d).value(0), "/");
  EXPECT_EQ(d.ItemIndex(), 0);
}

}  // namespace
}  // namespace harvane
