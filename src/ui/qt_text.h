// SPDX-License-Identifier: GPL-3.0-or-later
// Texts between the standard library and Qt.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace harvane {

inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string S(const QString& text) {
  return text.toStdString();
}

inline QStringList Items(const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& item : items)
    list.append(Q(item));
  return list;
}

// The locale's number format, with thousands separators even where the locale leaves them out by
// default (the C locale).
inline QLocale NumberLocale() {
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return locale;
}

template <std::size_t N>
QStringList Items(const std::array<std::string_view, N>& items) {
  QStringList list;
  for (std::string_view item : items)
    list.append(Q(item));
  return list;
}

}  // namespace harvane
