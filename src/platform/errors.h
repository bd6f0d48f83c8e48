// SPDX-License-Identifier: GPL-3.0-or-later
// The one error the engine and the set-up raise: a text that does not convert.
#pragma once

#include <stdexcept>
#include <string>

namespace harvane {

// A date, time or number text that could not be converted; Message() is the text shown to the user.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message)
      : std::runtime_error(message), message_(message) {}

  // The whole message: what() stops at the first NUL byte that a converted text may hold.
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace harvane
