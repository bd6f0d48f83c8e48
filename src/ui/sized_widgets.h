// Widgets whose preferred sizes come from the font: a field sized for a sample text, the status
// box sized in lines, and a page that scrolls only when the window is too small for it.
#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStringList>

namespace harvane {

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

// The status box: read-only lines with a vertical scroll bar when they do not fit. New lines keep
// the newest in view, unless the user has scrolled up to read older ones.
class StatusBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit StatusBox(QWidget* parent = nullptr);
  // Appends lines as paragraphs of their own.
  void AppendLines(const QStringList& lines);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  QSize SizeForLines(int lines) const;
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
