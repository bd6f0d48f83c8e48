// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/error_text.h"

#include <exception>

#include "platform/errors.h"
#include "ui/qt_text.h"

namespace harvane {

// Handlers are tried in order, so EConvertError's message is taken before the generic
// std::exception text; any other thrown value gets the fixed text.
std::optional<QString> ErrorTextOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const EConvertError& e) {
    return Q(e.Message());
  } catch (const std::exception& e) {
    return Q(e.what());
  } catch (...) {
    return QString("Unexpected error");
  }
  return std::nullopt;
}

}  // namespace harvane
