// SPDX-License-Identifier: GPL-3.0-or-later
// The line above the run's tabs that says how the last run ended: an icon and a coloured text for
// each kind of end, the figures the engine counted in words and numbers.
#pragma once

#include <QLocale>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "engine/run_report.h"

namespace harvane {

// "Done: 4,870 logs, 1,203,664 QSO lines in processed periods, 9,872 errors, 12 warnings", or
// "Stopped: ..." for a stopped run. Numbers carry the locale's thousands separators.
QString OutcomeText(const RunOutcome& outcome, const QLocale& locale);

// The message box of a failed run: what failed, at most five lines of it, then "and N more".
QString FailureMessage(const std::vector<std::string>& failures);

class OutcomeLine : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { kNone, kDone, kDoneWithWarnings, kFailed, kStopped };

  explicit OutcomeLine(QWidget* parent = nullptr);

  void ShowOutcome(const RunOutcome& outcome);
  // A run that an error ended before it could report.
  void ShowError(const QString& error);
  void Clear();

  Kind CurrentKind() const { return kind_; }
  QString Text() const { return text_; }
  // The colour the text is drawn in.
  QColor TextColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Show(Kind kind, const QString& text, const QString& details);
  int IconSize() const;

  Kind kind_ = Kind::kNone;
  QString text_;
};

}  // namespace harvane
