#include "ui/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace harvane {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 2, 8, 2);
  layout->setVerticalSpacing(0);
  group_->setExclusive(false);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    layout->addWidget(button, i / columns, i % columns);
    group_->addButton(button, i);
    buttons_.push_back(button);
  }
  // Exclusivity is kept here, so that "no choice" stays possible.
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { SetItemIndex(id); });
}

QString TRadioGroup::ItemText(int index) const {
  if (index < 0 || index >= Count()) return {};
  return Button(index)->text();
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < -1 || index >= Count()) index = -1;
  for (int i = 0; i < Count(); ++i) {
    const QSignalBlocker block(Button(i));
    Button(i)->setChecked(i == index);
  }
  if (index == index_) return;
  index_ = index;
  emit ItemIndexChanged(index);
}

}  // namespace harvane
