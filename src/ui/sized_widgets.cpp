#include "ui/sized_widgets.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <utility>

namespace harvane {

FittedLineEdit::FittedLineEdit(QStringList samples, QWidget* parent)
    : QLineEdit(parent), samples_(std::move(samples)) {}

QSize FittedLineEdit::sizeHint() const {
  ensurePolished();
  const QFontMetrics metrics(font());
  int text = 0;
  for (const QString& sample : samples_)
    text = std::max(text, metrics.horizontalAdvance(sample));
  // The same allowances QLineEdit makes: its inner margins, the text margins and the caret.
  const QMargins margins = textMargins();
  const int width = text + 2 * 2 + margins.left() + margins.right() + 2;
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QSize base = QLineEdit::sizeHint();
  const QSize outer =
      style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, metrics.height()), this);
  return {outer.width(), base.height()};
}

QSize FittedLineEdit::minimumSizeHint() const {
  return sizeHint();
}

StatusBox::StatusBox(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // Nothing here is ever undone; recording each batch of lines would cost time and memory.
  setUndoRedoEnabled(false);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void StatusBox::AppendLines(const QStringList& lines) {
  if (lines.isEmpty()) return;
  QScrollBar* bar = verticalScrollBar();
  const bool following = bar->value() >= bar->maximum();
  const int kept = bar->value();
  appendPlainText(lines.join(QChar('\n')));
  bar->setValue(following ? bar->maximum() : kept);
}

QSize StatusBox::SizeForLines(int lines) const {
  const QFontMetrics metrics(font());
  const QMargins frame = contentsMargins();
  const int height = lines * metrics.lineSpacing() +
                     2 * static_cast<int>(document()->documentMargin()) + frame.top() +
                     frame.bottom();
  return {QPlainTextEdit::sizeHint().width(), height};
}

QSize StatusBox::sizeHint() const {
  return SizeForLines(8);
}

QSize StatusBox::minimumSizeHint() const {
  return {QPlainTextEdit::minimumSizeHint().width(), SizeForLines(3).height()};
}

PageArea::PageArea(QWidget* contents, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setWidget(contents);
}

QSize PageArea::sizeHint() const {
  const int frame = 2 * frameWidth();
  return widget()->sizeHint() + QSize(frame, frame);
}

QSize PageArea::minimumSizeHint() const {
  // Room for a scroll bar each way and a line of text.
  const QFontMetrics metrics(font());
  const int bars = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  return {bars + 6 * metrics.averageCharWidth(), bars + metrics.lineSpacing()};
}

}  // namespace harvane
