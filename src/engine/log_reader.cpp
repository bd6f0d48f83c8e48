#include "engine/log_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/strfcns.h"

namespace harvane {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
constexpr char kEndOfFile = 26;

}  // namespace

LogReader::LogReader() : buffer_(kBufferSize) {}

LogReader::~LogReader() {
  Close();
}

bool LogReader::Open(const std::string& path) {
  Close();
  // Non-blocking, so that a FIFO put in place of a log cannot stall the run.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  ended_ = false;
  pos_ = end_ = 0;
  return true;
}

void LogReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ended_ = true;
}

bool LogReader::Refill() {
  if (ended_ || fd_ < 0) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
  }
}

bool LogReader::NextPiece(std::string& piece) {
  piece.clear();
  for (;;) {
    if (pos_ >= end_ && !Refill()) return !piece.empty();
    const char* data = buffer_.data();
    while (pos_ < end_) {
      const char c = data[pos_];
      if (c == '\r') {
        ++pos_;
        continue;
      }
      if (c == kEndOfFile) {
        ended_ = true;
        pos_ = end_ = 0;
        return !piece.empty();
      }
      // Copies the plain stretch up to the next special byte in one go.
      std::size_t stop = pos_;
      const std::size_t room = kLogPieceLimit - piece.size();
      const std::size_t limit = std::min(end_, pos_ + room);
      while (stop < limit && data[stop] != '\n' && data[stop] != '\r' && data[stop] != kEndOfFile) {
        ++stop;
      }
      if (stop < limit && data[stop] == '\n') {
        piece.append(data + pos_, stop + 1 - pos_);
        pos_ = stop + 1;
        return true;
      }
      piece.append(data + pos_, stop - pos_);
      pos_ = stop;
      if (piece.size() >= kLogPieceLimit) return true;
    }
  }
}

}  // namespace harvane
