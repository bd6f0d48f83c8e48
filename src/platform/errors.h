// The one error the engine and the set-up raise: a text that does not convert.
#pragma once

#include <stdexcept>
#include <string>

namespace harvane {

// A date, time or number text that could not be converted; what() is the message shown to the user.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace harvane
