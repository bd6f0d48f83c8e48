// SPDX-License-Identifier: GPL-3.0-or-later
// The window and its two dialogs at every font from 8 to 16 points: no text cut, no control over
// another, and the window fits a laptop screen with the run's pane and "Process" in view during a
// run. The same tests run again at scale factor 2 and at a 144-dpi font (see ui.cmake).
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "support/temp_dir.h"
#include "support/window_run.h"
#include "ui/calendar_dialog.h"
#include "ui/directory_dialog.h"
#include "ui/log_table.h"
#include "ui/main_window.h"
#include "ui/outcome_line.h"
#include "ui/radio_group.h"
#include "ui/sized_widgets.h"
#include "ui/user_dialogs.h"

namespace harvane {
namespace {

using testing::TempDir;
using testing::WaitForRun;
using testing::WriteFile;

// Says Yes to every question; a refusal fails the test.
class YesDialogs : public UserDialogs {
 public:
  void ShowMessage(QWidget*, const QString& text) override {
    ADD_FAILURE() << "refused: " << text.toStdString();
  }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  void ShowError(QWidget*, const QString& text) override {
    ADD_FAILURE() << "error: " << text.toStdString();
  }
  bool ChooseSaveFile(QWidget*, SaveDialogState&, QString&) override { return false; }
};

std::string Name(const QWidget* w) {
  std::string name = w->objectName().toStdString();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w))
    name += " \"" + b->text().toStdString() + "\"";
  if (const auto* l = qobject_cast<const QLabel*>(w))
    name += " \"" + l->text().toStdString() + "\"";
  if (const auto* g = qobject_cast<const QGroupBox*>(w))
    name += " \"" + g->title().toStdString() + "\"";
  return name + " (" + w->metaObject()->className() + ")";
}

// Inside a calendar or spin box: the control's own parts, measured with the control.
bool IsPartOfAControl(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
    if (qobject_cast<const QCalendarWidget*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
        qobject_cast<const QComboBox*>(p))
      return true;
  }
  return false;
}

bool HoldsText(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w);
}

// The visible controls of a window that show text or take input, without containers.
std::vector<QWidget*> Controls(QWidget* top) {
  std::vector<QWidget*> controls;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(top) || IsPartOfAControl(w, top)) continue;
    if (HoldsText(w) || qobject_cast<StatusBox*>(w) || qobject_cast<QListWidget*>(w) ||
        qobject_cast<QCalendarWidget*>(w) || qobject_cast<QProgressBar*>(w))
      controls.push_back(w);
  }
  return controls;
}

// Every control gets at least the size it asks for, group box captions included. When the window
// is at its smallest, a path field may be narrower than it likes (it scrolls its text), and so
// may the status box and the boxes around them, down to their minimum sizes.
void ExpectTextsFit(QWidget* top, bool pathFieldsMayShrink) {
  std::vector<QWidget*> checked = Controls(top);
  for (QGroupBox* box : top->findChildren<QGroupBox*>()) {
    if (box->isVisibleTo(top)) checked.push_back(box);
  }
  ASSERT_GE(checked.size(), 3u);
  for (QWidget* w : checked) {
    // Fields, lists and the boxes around them give way to the scroll area; texts do not.
    const bool shrinks = pathFieldsMayShrink &&
                         ((qobject_cast<QLineEdit*>(w) && !qobject_cast<FittedLineEdit*>(w)) ||
                          qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QGroupBox*>(w));
    const QSize wanted = shrinks ? w->minimumSizeHint() : w->sizeHint();
    EXPECT_GE(w->width(), wanted.width()) << Name(w);
    EXPECT_GE(w->height(), wanted.height()) << Name(w);
    if (const auto* edit = qobject_cast<QLineEdit*>(w); edit && !shrinks) {
      // The text itself, with the frame and inner margins the field keeps.
      const int text = QFontMetrics(edit->font()).horizontalAdvance(edit->text());
      EXPECT_LE(text + 8, edit->width()) << Name(w) << " " << edit->text().toStdString();
    }
  }
}

// The part of a control in view: a control scrolled out of the steps area shows nothing.
QRect InView(QWidget* w, QWidget* top) {
  const QRect shown = w->visibleRegion().boundingRect();
  return shown.translated(w->mapTo(top, QPoint(0, 0)));
}

void ExpectNoOverlaps(QWidget* top) {
  const std::vector<QWidget*> controls = Controls(top);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const QRect a = InView(controls[i], top);
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const QRect b = InView(controls[j], top);
      EXPECT_FALSE(a.intersects(b)) << Name(controls[i]) << " overlaps " << Name(controls[j]);
    }
  }
}

class LayoutTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    QFont font = saved_;
    font.setPointSize(GetParam());
    QApplication::setFont(font);
  }
  void TearDown() override { QApplication::setFont(saved_); }

  std::unique_ptr<TfmMain> Open(UserDialogs* dialogs = nullptr) {
    MainWindowOptions options;
    options.ExecutablePath = dir / "app/logprocess";
    options.Dialogs = dialogs;
    // The default periods of the logs' contest.
    options.Clock = [] { return EncodeDate(2011, 9, 1); };
    auto w = std::make_unique<TfmMain>(std::move(options));
    // Dates in every field, the longest month name among them.
    w->ckbUseDefaultPeriods->setChecked(false);
    w->ebPeriod2EndDate->setText("28-May-2088");
    w->ebPeriod3EndDate->setText("28-Sep-2088");
    return w;
  }

  void Settle(QWidget* w) {
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();
  }

  // The rectangle of a control, in the window's coordinates.
  static QRect Place(QWidget* w, QWidget* top) {
    return QRect(w->mapTo(top, QPoint(0, 0)), w->size());
  }
  // True when no parent cuts the control: it lies whole within each of them.
  static bool Whole(QWidget* w, QWidget* top) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
      if (!QRect(QPoint(0, 0), p->size()).contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size())))
        return false;
      if (p == top) break;
    }
    return true;
  }

  QFont saved_ = QApplication::font();
  TempDir dir;
};

TEST_P(LayoutTest, MainWindowShowsEveryTextWholeAtItsNaturalSize) {
  const auto w = Open();
  Settle(w.get());
  w->resize(w->NaturalSize());
  w->PlaceSplitter();
  QCoreApplication::processEvents();
  ExpectTextsFit(w.get(), false);
  ExpectNoOverlaps(w.get());
  EXPECT_FALSE(w->StepsArea->verticalScrollBar()->isVisible());
  EXPECT_FALSE(w->StepsArea->horizontalScrollBar()->isVisible());
  // Every column of the table whole, and eight rows.
  EXPECT_GE(w->tvLogs->viewport()->width(), w->tvLogs->FullWidth() - 2 * w->tvLogs->frameWidth() -
                                                w->tvLogs->verticalScrollBar()->sizeHint().width());
  EXPECT_GE(w->tvLogs->viewport()->height(), 8 * w->tvLogs->verticalHeader()->defaultSectionSize());
  // The outcome line of a large contest.
  RunOutcome outcome;
  outcome.End = RunEnd::kDoneWithWarnings;
  outcome.Totals.LogsRead = 4870;
  outcome.Totals.InProcessedPeriods = 1203664;
  outcome.Totals.OutOfBand = 9872;
  outcome.Warnings = 12;
  w->lblOutcome->ShowOutcome(outcome);
  EXPECT_GE(w->lblOutcome->width(), w->lblOutcome->sizeHint().width())
      << w->lblOutcome->Text().toStdString();
}

TEST_P(LayoutTest, MainWindowAtItsMinimumSizeScrollsInsteadOfCutting) {
  const auto w = Open();
  w->setMinimumSize(w->UsableMinimumSize());
  Settle(w.get());
  w->resize(w->minimumSize());
  QCoreApplication::processEvents();
  ASSERT_EQ(w->size(), w->UsableMinimumSize());
  ExpectTextsFit(w.get(), true);
  ExpectNoOverlaps(w.get());
  EXPECT_TRUE(w->StepsArea->verticalScrollBar()->isVisible());
  // "Process" and "Cancel" stay below the scrolled steps, inside the window.
  for (QPushButton* button : {w->bnProcess, w->bnCancel}) {
    const QRect place(button->mapTo(w.get(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(w->rect().contains(place)) << Name(button);
    EXPECT_GE(button->width(), button->sizeHint().width());
  }
}

TEST_P(LayoutTest, ProgressBarAndHiddenQsoRowsKeepTheLayoutWhole) {
  const auto w = Open();
  w->pbProgress->show();
  w->rgProcessPeriods->SetItemIndex(2);
  Settle(w.get());
  w->resize(w->NaturalSize());
  w->PlaceSplitter();
  QCoreApplication::processEvents();
  ASSERT_FALSE(w->bnBrowseQso->isVisible());
  ExpectTextsFit(w.get(), false);
  ExpectNoOverlaps(w.get());
}

TEST_P(LayoutTest, DialogsShowEveryTextWhole) {
  TfmCalendar calendar;
  calendar.SetDate(EncodeDate(2088, 9, 28));
  Settle(&calendar);
  ExpectTextsFit(&calendar, false);
  ExpectNoOverlaps(&calendar);
  // The calendar shows whole within the dialog.
  EXPECT_GE(calendar.MonthCalendar1->height(), calendar.MonthCalendar1->sizeHint().height());

  TfmBackUp directory(nullptr);
  Settle(&directory);
  ExpectTextsFit(&directory, false);
  ExpectNoOverlaps(&directory);
}

TEST_P(LayoutTest, WindowFitsALaptopScreenWithThePaneInViewDuringARun) {
  for (int n = 0; n < 3; ++n) {
    WriteFile(dir.Path() / "logs" / ("L" + std::to_string(n) + ".log"),
              "START-OF-LOG: 3.0\r\nCALLSIGN: K" + std::to_string(n) +
                  "X\r\nQSO: 14025 CW 2011-08-20 1201 K1X 599 MA G3ABC 599 TN\r\nEND-OF-LOG:\r\n");
  }
  // 1366 x 768 with a 32-pixel panel, as it is at scale factor 1 and at scale factor 2.
  for (const QRect available : {QRect(0, 32, 1366, 736), QRect(0, 16, 683, 368)}) {
    SCOPED_TRACE(::testing::Message() << available.width() << " x " << available.height());
    YesDialogs dialogs;
    const auto w = Open(&dialogs);
    w->ebSourceDir->setText(QString::fromStdString(dir / "logs"));
    w->ckbUseDefaultPeriods->setChecked(true);
    Settle(w.get());
    // Once shown, the window knows its frame.
    w->FitToScreen(available);
    QCoreApplication::processEvents();
    EXPECT_TRUE(available.contains(w->frameGeometry()))
        << w->frameGeometry().width() << " x " << w->frameGeometry().height();
    // Centred in the area.
    EXPECT_LE(std::abs(w->frameGeometry().center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(w->frameGeometry().center().y() - available.center().y()), 1);

    // Looked at while the run goes: when it first reports its progress.
    bool looked = false;
    QObject::connect(w->pbProgress, &QProgressBar::valueChanged, w.get(), [&] {
      if (looked || !w->RunInProgress() || w->ChecksInProgress()) return;
      looked = true;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      for (QWidget* part :
           std::initializer_list<QWidget*>{w->gbStatus, w->pbProgress, w->lblOutcome, w->pcResults,
                                           w->bnProcess, w->bnCancel}) {
        SCOPED_TRACE(Name(part));
        EXPECT_TRUE(part->isVisible());
        EXPECT_TRUE(w->rect().contains(Place(part, w.get())));
        // Whole, not cut by a scrolled parent.
        EXPECT_TRUE(Whole(part, w.get()));
      }
      EXPECT_EQ(w->bnCancel->text(), "&Stop");
      EXPECT_GE(w->bnCancel->width(), w->bnCancel->sizeHint().width());
      // On the laptop screen at the standard font, at least eight rows of the table.
      if (available.height() > 700 && GetParam() <= 9) {
        const int rows =
            w->tvLogs->viewport()->height() / w->tvLogs->verticalHeader()->defaultSectionSize();
        EXPECT_GE(rows, 8);
        EXPECT_TRUE(Whole(w->tvLogs, w.get()));
      }
      // On half of it the steps scroll.
      if (available.height() < 400) {
        EXPECT_TRUE(w->StepsArea->verticalScrollBar()->isVisible());
      }
    });
    w->bnProcess->click();
    ASSERT_TRUE(WaitForRun(*w));
    EXPECT_TRUE(looked);
    ExpectNoOverlaps(w.get());
  }
}

TEST_P(LayoutTest, TableTakesTheSpaceTheWindowGains) {
  const auto w = Open();
  Settle(w.get());
  w->resize(w->NaturalSize());
  w->PlaceSplitter();
  QCoreApplication::processEvents();
  const QRect before = w->gbQso->geometry();
  const QSize table = w->tvLogs->size();
  w->resize(w->NaturalSize() + QSize(100, 200));
  QCoreApplication::processEvents();
  EXPECT_EQ(w->tvLogs->height(), table.height() + 200);
  EXPECT_EQ(w->tvLogs->width(), table.width() + 100);
  EXPECT_EQ(w->gbQso->geometry().topLeft(), before.topLeft());
  // The status box on its tab likewise.
  w->pcResults->setCurrentWidget(w->tsMessages);
  QCoreApplication::processEvents();
  EXPECT_GE(w->moStatus->height(), table.height() + 200);
}

INSTANTIATE_TEST_SUITE_P(Points, LayoutTest, ::testing::Values(8, 9, 11, 14, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "pt";
                         });

}  // namespace
}  // namespace harvane
