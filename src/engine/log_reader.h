// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a log as text in pieces of at most 148 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace harvane {

// Carriage returns are dropped, byte 26 ends the file, and each piece ends after a line feed or
// after 148 characters, whichever comes first.
class LogReader {
 public:
  LogReader();
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Opens a regular file for reading; false when it cannot be opened or is not a regular file.
  bool Open(const std::string& path);
  void Close();
  // The next piece, line feed included when it has one; false at the end of the file.
  bool NextPiece(std::string& piece);
  // The same without a copy: the view holds until the next call, and the kScanOverread bytes past
  // its end are readable.
  bool NextPiece(std::string_view& piece);

 private:
  bool Refill();
  bool SpillPiece(std::string_view& piece);

  File file_;
  bool ended_ = false;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t remaining_ = 0;
  // A piece that does not stand whole in the buffer (it runs over a refill, or holds a carriage
  // return that is not part of a line end) is put together here.
  std::vector<char> spill_;
};

}  // namespace harvane
