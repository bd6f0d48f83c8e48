// SPDX-License-Identifier: GPL-3.0-or-later
// A framed group of mutually exclusive radio buttons laid out in columns, with "no choice" allowed.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace harvane {

// The group is one tab stop (its selected button, or the first when none is selected); the arrow
// keys move the selection through the items, wrapping at the ends.
class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  TRadioGroup(const QString& caption, const QStringList& items, int columns,
              QWidget* parent = nullptr);

  // The selected item, -1 when none.
  int ItemIndex() const { return index_; }
  // Selects an item, or none for -1; emits ItemIndexChanged only when the selection changes.
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(buttons_.size()); }
  QString ItemText(int index) const;
  QRadioButton* Button(int index) const { return buttons_[static_cast<std::size_t>(index)]; }

 signals:
  void ItemIndexChanged(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateTabStop();

  std::vector<QRadioButton*> buttons_;
  QButtonGroup* group_;
  int index_ = -1;
};

}  // namespace harvane
