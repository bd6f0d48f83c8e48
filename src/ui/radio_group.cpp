// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRadioButton>

namespace harvane {

// Buttons fill the grid row by row: with 3 columns, item 4 lands at row 1, column 1. Each button's
// id in the QButtonGroup is its index, which idClicked hands straight to SetItemIndex.
TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 0, 8, 2);
  layout->setVerticalSpacing(0);
  // A non-exclusive QButtonGroup lets SetItemIndex uncheck every button for -1, which an exclusive
  // group would not allow once one button is checked.
  group_->setExclusive(false);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    layout->addWidget(button, i / columns, i % columns);
    group_->addButton(button, i);
    // Every button's key presses pass through eventFilter first, which turns the arrow keys into
    // moves of the selection.
    button->installEventFilter(this);
    buttons_.push_back(button);
  }
  // Exclusivity is kept here, so that "no choice" stays possible.
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { SetItemIndex(id); });
  UpdateTabStop();
}

QString TRadioGroup::ItemText(int index) const {
  if (index < 0 || index >= Count()) return {};
  return Button(index)->text();
}

void TRadioGroup::SetItemIndex(int index) {
  // Any index out of range, such as 7 in a group of 5 or -2, is taken as no choice.
  if (index < -1 || index >= Count()) index = -1;
  // A click on the already selected button unchecks it, the group being non-exclusive; this loop
  // checks it again, so a click never clears the choice. The blocker keeps these setChecked calls
  // from firing the buttons' own signals.
  for (int i = 0; i < Count(); ++i) {
    const QSignalBlocker block(Button(i));
    Button(i)->setChecked(i == index);
  }
  // The checks are set even when the index is unchanged, which undoes such a click, but the signal
  // is sent only for a real change.
  if (index == index_) return;
  index_ = index;
  UpdateTabStop();
  emit ItemIndexChanged(index);
}

void TRadioGroup::UpdateTabStop() {
  // With no choice the first button takes the tab stop; the others get click focus only, so Tab
  // passes the group as one stop.
  const int stop = index_ >= 0 ? index_ : 0;
  for (int i = 0; i < Count(); ++i)
    Button(i)->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QGroupBox::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  int step = 0;
  switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      step = -1;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      step = 1;
      break;
    default:
      return QGroupBox::eventFilter(watched, event);
  }
  // Arrows with Shift, Ctrl, Alt or Meta are left to the default handling; only the keypad flag is
  // ignored, so the number pad's arrows move the choice too.
  if (key->modifiers() & ~Qt::KeypadModifier) return QGroupBox::eventFilter(watched, event);
  int from = -1;
  for (int i = 0; i < Count(); ++i) {
    if (Button(i) == watched) from = i;
  }
  if (from < 0 || Count() == 0) return QGroupBox::eventFilter(watched, event);
  // Adding Count() keeps the sum non-negative before the modulo: Left on item 0 of 4 gives (0 - 1
  // + 4) % 4 = 3, the last item.
  const int to = (from + step + Count()) % Count();
  SetItemIndex(to);
  Button(to)->setFocus(Qt::TabFocusReason);
  // Returning true consumes the key, so the button's own arrow handling does not also move the
  // focus.
  return true;
}

}  // namespace harvane
