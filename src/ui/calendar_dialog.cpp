// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/calendar_dialog.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace harvane {

TfmCalendar::TfmCalendar(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("fmCalendar");
  setWindowTitle("Calendar");

  // The calendar and its buttons a third larger than the dialog font, as 16 pixels are to 12.
  QFont large = font();
  large.setPointSizeF(large.pointSizeF() * 4 / 3);
  QFont bold = large;
  bold.setBold(true);

  MonthCalendar1 = new QCalendarWidget(this);
  MonthCalendar1->setObjectName("MonthCalendar1");
  MonthCalendar1->setFont(large);
  MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // The day names in the dialog font, so that "Wed" fits its column.
  QTextCharFormat dayNames = MonthCalendar1->headerTextFormat();
  dayNames.setFont(font());
  MonthCalendar1->setHeaderTextFormat(dayNames);

  bnApply = new QPushButton("Apply", this);
  bnApply->setObjectName("bnApply");
  bnApply->setFont(bold);
  bnCancel = new QPushButton("Cancel", this);
  bnCancel->setObjectName("bnCancel");
  bnCancel->setFont(bold);
  // Enter applies, on the calendar as on "Apply"; on a focused "Cancel" it cancels.
  bnApply->setDefault(true);
  connect(MonthCalendar1, &QCalendarWidget::activated, this, &TfmCalendar::bnApplyClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(bnApply);
  buttons->addSpacing(bnApply->sizeHint().height());
  buttons->addWidget(bnCancel);
  buttons->addStretch(1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 12);
  column->setSpacing(14);
  column->addWidget(MonthCalendar1, 1);
  column->addLayout(buttons);
  // Not resizable: the dialog takes the size its font asks for.
  column->setSizeConstraint(QLayout::SetFixedSize);
  setTabOrder(MonthCalendar1, bnApply);
  setTabOrder(bnApply, bnCancel);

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
  MonthCalendar1->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace harvane
