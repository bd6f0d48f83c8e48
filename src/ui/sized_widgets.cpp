// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/sized_widgets.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <utility>

namespace harvane {

FittedLineEdit::FittedLineEdit(QStringList samples, QWidget* parent)
    : QLineEdit(parent), samples_(std::move(samples)) {}

QSize FittedLineEdit::sizeHint() const {
  // Polished first, so that a style's font is the one measured.
  ensurePolished();
  const QFontMetrics metrics(font());
  int text = 0;
  for (const QString& sample : samples_)
    text = std::max(text, metrics.horizontalAdvance(sample));
  // The same allowances QLineEdit makes: its inner margins, the text margins and the caret.
  const QMargins margins = textMargins();
  // The widest sample plus 2 px of inner margin each side, the text margins and 2 px for the
  // caret: a 70 px sample with no text margins gives 70 + 4 + 0 + 2 = 76, which the style then
  // pads with its frame.
  const int width = text + 2 * 2 + margins.left() + margins.right() + 2;
  QStyleOptionFrame option;
  initStyleOption(&option);
  // Only the width follows the samples; the height stays QLineEdit's own.
  const QSize base = QLineEdit::sizeHint();
  const QSize outer =
      style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, metrics.height()), this);
  return {outer.width(), base.height()};
}

QSize FittedLineEdit::minimumSizeHint() const {
  // The field never asks to be narrower than its widest sample.
  return sizeHint();
}

void StatusLineModel::Append(const QStringList& lines) {
  if (lines.isEmpty()) return;
  const int first = static_cast<int>(lines_.size());
  // Rows first to first+n-1 are announced: 3 lines added to 10 give rows 10 to 12. An empty list
  // returns before this, as it would announce a last row below the first.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(lines.size()) - 1);
  lines_.append(lines);
  endInsertRows();
}

void StatusLineModel::Clear() {
  beginResetModel();
  lines_.clear();
  endResetModel();
}

int StatusLineModel::rowCount(const QModelIndex& parent) const {
  // A flat list: any valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant StatusLineModel::data(const QModelIndex& index, int role) const {
  // Only the display role carries the text; other roles give an empty QVariant and the view's
  // defaults.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  return lines_[index.row()];
}

StatusBox::StatusBox(QWidget* parent) : QTableView(parent), lines_(new StatusLineModel(this)) {
  setModel(lines_);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  // Fixed row heights let the view place rows without asking each for its size, which keeps many
  // lines cheap.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setShowGrid(false);
  setWordWrap(false);
  // No eliding: a long line runs past the box and is reached with the horizontal scroll bar.
  setTextElideMode(Qt::ElideNone);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* copy = new QAction("&Copy", this);
  copy->setShortcut(QKeySequence::Copy);
  // Widget context: Ctrl+C copies only while the box has the focus.
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &StatusBox::CopySelection);
  addAction(copy);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  // Allows rows as low as the font height plus 2, which the header's default minimum could exceed
  // for a small font.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
  FitColumn();
  // Where the user scrolls to decides whether new lines scroll the box: at the end they do.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // Only while visible: a hidden box's scroll bar can change without the user, which must not
    // change following_.
    if (isVisible()) following_ = value >= verticalScrollBar()->maximum();
  });
}

void StatusBox::AppendLines(const QStringList& lines) {
  if (lines.isEmpty()) return;
  // Only lines with more characters than longest_ qualify, and only the longest of them is
  // measured, so a batch costs one width measurement at most. longest_ 40 and a batch of 30, 55
  // and 50 characters pick index 1, and longest_ becomes 55.
  qsizetype longest = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].size() > longest_ && (longest < 0 || lines[i].size() > lines[longest].size()))
      longest = i;
  }
  if (longest >= 0) {
    longest_ = lines[longest].size();
    // std::max, because a line with more characters can still be narrower in pixels than the one
    // measured before.
    longestWidth_ = std::max(longestWidth_, fontMetrics().horizontalAdvance(lines[longest]));
  }
  lines_->Append(lines);
  FitColumn();
  if (following_) scrollToBottom();
}

void StatusBox::showEvent(QShowEvent* event) {
  QTableView::showEvent(event);
  // Lines added while the box was hidden (on another tab) were scrolled to in a box of no size.
  if (following_) scrollToBottom();
}

QString StatusBox::toPlainText() const {
  return lines_->Lines().join(QChar('\n'));
}

void StatusBox::setPlainText(const QString& text) {
  // Splitting an empty text would give one empty line; the check leaves the box empty.
  clear();
  if (!text.isEmpty()) AppendLines(text.split(QChar('\n')));
}

int StatusBox::blockCount() const {
  return std::max(1, lines_->rowCount());
}

void StatusBox::clear() {
  lines_->Clear();
  // An emptied box follows new lines again, whatever the user had scrolled to before.
  following_ = true;
  longest_ = 0;
  longestWidth_ = 0;
  FitColumn();
}

void StatusBox::FitColumn() {
  // A few characters to spare: a line of fewer but wider characters than the longest one.
  const int wanted = longestWidth_ + 4 * fontMetrics().averageCharWidth();
  // The single column is never narrower than the viewport, so it always fills the box.
  horizontalHeader()->resizeSection(0, std::max(wanted, viewport()->width()));
}

bool StatusBox::viewportEvent(QEvent* event) {
  // The viewport narrows when the vertical scroll bar appears.
  if (event->type() == QEvent::Resize) FitColumn();
  return QTableView::viewportEvent(event);
}

void StatusBox::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Rows and widths follow the new font; every width measured in the old one is dropped.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    longestWidth_ = 0;
    longest_ = 0;
    // Two passes: the first finds the most characters, the second measures only the first line of
    // that length.
    for (const QString& line : lines_->Lines())
      if (line.size() > longest_) longest_ = line.size();
    for (const QString& line : lines_->Lines()) {
      if (line.size() == longest_) {
        longestWidth_ = fontMetrics().horizontalAdvance(line);
        break;
      }
    }
    FitColumn();
  }
}

void StatusBox::CopySelection() const {
  // selectedRows comes in selection order; sorting puts the copy in the box's order. Each line,
  // the last included, ends with a line feed.
  QModelIndexList rows = selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QString text;
  for (const QModelIndex& row : rows)
    text += lines_->Lines()[row.row()] + '\n';
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

QSize StatusBox::SizeForLines(int lines) const {
  const QMargins frame = contentsMargins();
  // Rows of 18 px and a frame of 1 px each side give 8 × 18 + 2 = 146 px for 8 lines.
  const int height = lines * verticalHeader()->defaultSectionSize() + frame.top() + frame.bottom();
  return {QTableView::sizeHint().width(), height};
}

QSize StatusBox::sizeHint() const {
  return SizeForLines(8);
}

QSize StatusBox::minimumSizeHint() const {
  // At least three lines high; the width is QTableView's own.
  return {QTableView::minimumSizeHint().width(), SizeForLines(3).height()};
}

PageArea::PageArea(QWidget* contents, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // Resizable: the page is stretched to fill a larger area, and scrolls in a smaller one.
  setWidgetResizable(true);
  setWidget(contents);
}

QSize PageArea::sizeHint() const {
  const int frame = 2 * frameWidth();
  // The frame is added on both sides; with NoFrame it adds nothing.
  return widget()->sizeHint() + QSize(frame, frame);
}

QSize PageArea::minimumSizeHint() const {
  // Room for a scroll bar each way and a line of text.
  const QFontMetrics metrics(font());
  const int bars = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // Scroll bars of 16 px, an average character of 7 px and a line spacing of 17 px give 16 + 42 =
  // 58 by 16 + 17 = 33.
  return {bars + 6 * metrics.averageCharWidth(), bars + metrics.lineSpacing()};
}

}  // namespace harvane
