// SPDX-License-Identifier: GPL-3.0-or-later
// Widgets whose preferred sizes come from the font: a field sized for a sample text, the status
// box sized in lines, and a page that scrolls only when the window is too small for it.
#pragma once

#include <QAbstractListModel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStringList>
#include <QTableView>

namespace harvane {

// The status box's lines.
class StatusLineModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;
  void Append(const QStringList& lines);
  void Clear();
  const QStringList& Lines() const { return lines_; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  QStringList lines_;
};

// A one-line field as wide as the widest of its sample texts, for short values such as dates.
class FittedLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  FittedLineEdit(QStringList samples, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  QStringList samples_;
};

// The status box: read-only lines with scroll bars when they do not fit. New lines keep the newest
// in view, unless the user has scrolled up to read older ones. A table of one column rather than a
// text document, so that a run's tens of thousands of lines cost next to nothing to add, shown or
// not; selected lines are copied with Ctrl+C.
class StatusBox : public QTableView {
  Q_OBJECT

 public:
  explicit StatusBox(QWidget* parent = nullptr);
  // Appends lines, each a line of its own.
  void AppendLines(const QStringList& lines);
  // The lines joined by line feeds.
  QString toPlainText() const;
  void setPlainText(const QString& text);
  // The number of lines; 1 for an empty box, which shows one empty line.
  int blockCount() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 public slots:
  void clear();

 protected:
  bool viewportEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QSize SizeForLines(int lines) const;
  void CopySelection() const;
  // The column as wide as the longest line, and at least as the box.
  void FitColumn();

  StatusLineModel* lines_;
  // The line with the most characters, and its width: measuring every line would cost more than
  // adding it.
  qsizetype longest_ = 0;
  int longestWidth_ = 0;
  // The newest line is in view, and new lines keep it so.
  bool following_ = true;
};

// A frameless scrolled page that asks for the whole size of its contents, unlike QScrollArea,
// which bounds its wish by the font; it scrolls only when it gets less than that.
class PageArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit PageArea(QWidget* contents, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace harvane
