#include "engine/log_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  // Read the log as it stands when opened: a log that is also an output of this run (the errors
  // file kept in the source directory, say) would otherwise feed on its own records forever.
  remaining_ = static_cast<std::uint64_t>(st.st_size);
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
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), remaining_));
    const ssize_t n = want == 0 ? 0 : ::read(fd_, buffer_.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    remaining_ -= static_cast<std::uint64_t>(n);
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
      // The stretch this piece can still take, up to and including a line feed.
      const std::size_t room = kLogPieceLimit - piece.size();
      const std::size_t limit = std::min(end_, pos_ + room);
      const char* start = data + pos_;
      const auto* feed = static_cast<const char*>(std::memchr(start, '\n', limit - pos_));
      std::size_t stop = feed ? static_cast<std::size_t>(feed - data) + 1 : limit;
      // Carriage returns and the end-of-file mark are rare: look for them only in that stretch.
      const auto* ret = static_cast<const char*>(std::memchr(start, '\r', stop - pos_));
      const auto* eof = static_cast<const char*>(std::memchr(start, kEndOfFile, stop - pos_));
      if (eof && (!ret || eof < ret)) {
        piece.append(start, static_cast<std::size_t>(eof - start));
        ended_ = true;
        pos_ = end_ = 0;
        return !piece.empty();
      }
      if (ret && feed && ret + 1 == feed) {
        // The usual CR LF line end: the only carriage return is the one before the line feed.
        piece.append(start, static_cast<std::size_t>(ret - start));
        piece.push_back('\n');
        pos_ = stop;
        return true;
      }
      if (ret) {
        piece.append(start, static_cast<std::size_t>(ret - start));
        pos_ = static_cast<std::size_t>(ret - data) + 1;
        continue;
      }
      piece.append(start, stop - pos_);
      pos_ = stop;
      if (feed || piece.size() >= kLogPieceLimit) return true;
    }
  }
}

}  // namespace harvane
