// SPDX-License-Identifier: GPL-3.0-or-later
// The calendar dialog that picks a period date.
#pragma once

#include <QDialog>

#include "platform/clock.h"

class QCalendarWidget;
class QPushButton;

namespace harvane {

class TfmCalendar : public QDialog {
  Q_OBJECT

 public:
  explicit TfmCalendar(QWidget* parent = nullptr);

  QCalendarWidget* MonthCalendar1 = nullptr;
  QPushButton* bnApply = nullptr;
  QPushButton* bnCancel = nullptr;
  // True once "Apply" was pressed during the current showing.
  bool Applied = false;

  // Selects the given day in the calendar.
  void SetDate(TDateTime date);
  // The selected day.
  TDateTime Date() const;

  void FormActivate();
  void bnApplyClick();
  void bnCancelClick();

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
};

}  // namespace harvane
