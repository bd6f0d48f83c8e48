#include "ui/Calendar.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTextCharFormat>

namespace harvane {

TfmCalendar::TfmCalendar(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("fmCalendar");
  setWindowTitle("Calendar");
  setFixedSize(275, 277);

  QFont large = font();
  large.setPixelSize(16);
  QFont bold = large;
  bold.setBold(true);

  MonthCalendar1 = new QCalendarWidget(this);
  MonthCalendar1->setObjectName("MonthCalendar1");
  MonthCalendar1->setGeometry(0, 0, 275, 223);
  MonthCalendar1->setFont(large);
  MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // The day names in a smaller size, so that "Wed" fits its column in the 16-pixel font.
  QTextCharFormat dayNames = MonthCalendar1->headerTextFormat();
  QFont small = large;
  small.setPixelSize(12);
  dayNames.setFont(small);
  MonthCalendar1->setHeaderTextFormat(dayNames);

  bnApply = new QPushButton("Apply", this);
  bnApply->setObjectName("bnApply");
  bnApply->setGeometry(54, 240, 70, 25);
  bnApply->setFont(bold);
  bnApply->setAutoDefault(false);
  bnCancel = new QPushButton("Cancel", this);
  bnCancel->setObjectName("bnCancel");
  bnCancel->setGeometry(150, 240, 70, 25);
  bnCancel->setFont(bold);
  bnCancel->setAutoDefault(false);

  connect(bnApply, &QPushButton::clicked, this, &TfmCalendar::bnApplyClick);
  connect(bnCancel, &QPushButton::clicked, this, &TfmCalendar::bnCancelClick);
  // Escape closes the dialog wherever the focus is, and no control sees it.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &TfmCalendar::bnCancelClick);
}

void TfmCalendar::SetDate(TDateTime date) {
  const DateParts d = DecodeDate(date);
  MonthCalendar1->setSelectedDate(QDate(d.Year, d.Month, d.Day));
}

TDateTime TfmCalendar::Date() const {
  const QDate d = MonthCalendar1->selectedDate();
  return EncodeDate(d.year(), d.month(), d.day());
}

void TfmCalendar::FormActivate() {
  Applied = false;
}

void TfmCalendar::bnApplyClick() {
  Applied = true;
  close();
}

void TfmCalendar::bnCancelClick() {
  close();
}

bool TfmCalendar::event(QEvent* e) {
  // An activation that arrives after the dialog closed must not clear the caller's outcome.
  if (e->type() == QEvent::WindowActivate && isVisible()) FormActivate();
  return QDialog::event(e);
}

void TfmCalendar::showEvent(QShowEvent* e) {
  // Offscreen and some window managers activate late or never; a new showing starts unapplied.
  FormActivate();
  QDialog::showEvent(e);
}

}  // namespace harvane
