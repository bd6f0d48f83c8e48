// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/outcome_line.h"

#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "ui/qt_text.h"

namespace harvane {
namespace {

// Only this many failures are named one by one in the failure message; any others are just
// counted.
constexpr std::size_t kFailuresListed = 5;

// Joins the number, written with the locale's digits and grouping, to the singular word when it is
// exactly one and the plural otherwise; e.g. 1 gives "1 log", 0 gives "0 logs", and 1200 in an
// English locale gives "1,200 logs".
QString Counted(const QLocale& locale, std::size_t n, const char* one, const char* many) {
  return locale.toString(static_cast<qulonglong>(n)) + ' ' + (n == 1 ? one : many);
}

QString KindWord(OutcomeLine::Kind kind) {
  switch (kind) {
    case OutcomeLine::Kind::kDone:
      return "Done";
    case OutcomeLine::Kind::kDoneWithWarnings:
      return "Done with warnings";
    case OutcomeLine::Kind::kFailed:
      return "Failed";
    case OutcomeLine::Kind::kStopped:
      return "Stopped";
    case OutcomeLine::Kind::kNone:
      break;
  }
  // kNone has no word, so it yields an empty string.
  return {};
}

OutcomeLine::Kind KindOf(RunEnd end) {
  switch (end) {
    case RunEnd::kDone:
      return OutcomeLine::Kind::kDone;
    case RunEnd::kDoneWithWarnings:
      return OutcomeLine::Kind::kDoneWithWarnings;
    case RunEnd::kFailed:
      return OutcomeLine::Kind::kFailed;
    case RunEnd::kStopped:
      return OutcomeLine::Kind::kStopped;
  }
  // Reached only if end holds a value outside the four listed.
  return OutcomeLine::Kind::kNone;
}

}  // namespace

QString OutcomeText(const RunOutcome& outcome, const QLocale& locale) {
  const RunTotals& t = outcome.Totals;
  const OutcomeLine::Kind kind = KindOf(outcome.End);
  // A stopped run reports only the logs read, since no output file was replaced.
  if (kind == OutcomeLine::Kind::kStopped) {
    return "Stopped: no output file was replaced (" + Counted(locale, t.LogsRead, "log", "logs") +
           " read)";
  }
  // E.g. a run of 3 logs with 40 QSO lines, no errors and 1 warning reads "Done: 3 logs, 40 QSO
  // lines in processed periods, 0 errors, 1 warning".
  QString text = KindWord(kind) + ": " + Counted(locale, t.LogsRead, "log", "logs") + ", " +
                 Counted(locale, t.InProcessedPeriods, "QSO line", "QSO lines") +
                 " in processed periods";
  // The not-written count appears only when it is above zero.
  if (t.NotWritten > 0)
    text +=
        ", " + locale.toString(static_cast<qulonglong>(t.NotWritten)) + " not written (no file)";
  text += ", " + Counted(locale, t.Errors(), "error", "errors") + ", " +
          Counted(locale, outcome.Warnings, "warning", "warnings");
  return text;
}

// With 7 failures, the first 5 are listed, each on its own line after a blank line, and then "and
// 2 more".
QString FailureMessage(const std::vector<std::string>& failures) {
  QString text = "The run failed:\n";
  for (std::size_t i = 0; i < failures.size() && i < kFailuresListed; ++i)
    text += '\n' + Q(failures[i]);
  if (failures.size() > kFailuresListed)
    text += "\nand " +
            NumberLocale().toString(static_cast<qulonglong>(failures.size() - kFailuresListed)) +
            " more";
  return text;
}

OutcomeLine::OutcomeLine(QWidget* parent) : QWidget(parent) {
  // Fixed vertically so the line keeps one height while it stretches across the pane.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OutcomeLine::ShowOutcome(const RunOutcome& outcome) {
  QString details;
  // Every failure goes into the tooltip, unlike FailureMessage, which names at most five.
  for (const std::string& failure : outcome.Failures)
    details += '\n' + Q(failure);
  Show(KindOf(outcome.End), OutcomeText(outcome, NumberLocale()), details);
}

void OutcomeLine::ShowError(const QString& error) {
  // An error raised instead of an outcome is shown as a failure with no details.
  Show(Kind::kFailed, "Failed: " + error, {});
}

void OutcomeLine::Clear() {
  // kNone with empty text draws nothing and removes the tooltip.
  Show(Kind::kNone, {}, {});
}

void OutcomeLine::Show(Kind kind, const QString& text, const QString& details) {
  kind_ = kind;
  text_ = text;
  // The whole line where the window is too narrow for it, and what failed.
  setToolTip(text.isEmpty() ? QString() : text + details);
  // The size hint depends on text_, so the layout must recompute it before the repaint.
  updateGeometry();
  update();
}

QColor OutcomeLine::TextColor() const {
  switch (kind_) {
    case Kind::kDone:
      return QColor(0x1a, 0x7f, 0x37);
    case Kind::kDoneWithWarnings:
      return QColor(0x9a, 0x67, 0x00);
    case Kind::kFailed:
      return QColor(0xcf, 0x22, 0x2e);
    case Kind::kStopped:
    case Kind::kNone:
      break;
  }
  // Stopped and empty lines use the palette's ordinary text colour.
  return palette().color(QPalette::WindowText);
}

int OutcomeLine::IconSize() const {
  // The icon is square and one line of text tall.
  return fontMetrics().height();
}

QSize OutcomeLine::sizeHint() const {
  const QFontMetrics metrics(font());
  const int icon = IconSize();
  // The width is the icon, a gap of one average character, then the full text; the height adds 2
  // pixels.
  return {icon + metrics.averageCharWidth() + metrics.horizontalAdvance(text_),
          std::max(icon, metrics.height()) + 2};
}

QSize OutcomeLine::minimumSizeHint() const {
  // The line can shrink to two icons wide, because the text is elided instead.
  return {IconSize() * 2, sizeHint().height()};
}

void OutcomeLine::paintEvent(QPaintEvent*) {
  // Nothing is drawn until an outcome or an error has been shown.
  if (kind_ == Kind::kNone) return;
  QPainter painter(this);
  QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
  switch (kind_) {
    case Kind::kDone:
      pixmap = QStyle::SP_DialogApplyButton;
      break;
    case Kind::kDoneWithWarnings:
      pixmap = QStyle::SP_MessageBoxWarning;
      break;
    case Kind::kFailed:
      pixmap = QStyle::SP_MessageBoxCritical;
      break;
    case Kind::kStopped:
      pixmap = QStyle::SP_MediaStop;
      break;
    case Kind::kNone:
      break;
  }
  const int icon = IconSize();
  // Centres the icon vertically; e.g. a 22-pixel line with a 16-pixel icon puts it at top 3.
  const int top = (height() - icon) / 2;
  style()->standardIcon(pixmap, nullptr, this).paint(&painter, QRect(0, top, icon, icon));
  const int left = icon + fontMetrics().averageCharWidth();
  const QRect textRect(left, 0, width() - left, height());
  painter.setPen(TextColor());
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text_, Qt::ElideRight, textRect.width()));
}

}  // namespace harvane
