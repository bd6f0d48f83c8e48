// Reads a log as text in pieces of at most 148 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

 private:
  bool Refill();

  int fd_ = -1;
  bool ended_ = false;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t remaining_ = 0;
};

}  // namespace harvane
