// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/log_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/line_tests.h"
#include "engine/text_scan.h"
#include "platform/fault_point.h"
#include "platform/files.h"

namespace harvane {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

}  // namespace

LogReader::LogReader()
    : buffer_(kBufferSize + kScanOverread), spill_(kLogPieceLimit + kScanOverread) {}

LogReader::~LogReader() {
  Close();
}

bool LogReader::Open(const std::string& path) {
  Close();
  FaultPoint("log-open");
  // Never a FIFO or device put in place of a log, and at any depth the search can reach.
  File file = OpenRegularFile(path);
  const std::optional<FileStatus> status = file.Status();
  if (!status || status->Kind != FileKind::kRegular) return false;
  file_ = std::move(file);
  ended_ = false;
  pos_ = end_ = 0;
  // Read the log as it stands when opened: a log that is also an output of this run (the errors
  // file kept in the source directory, say) would otherwise feed on its own records forever.
  remaining_ = status->Size;
  return true;
}

void LogReader::Close() {
  file_.Close();
  ended_ = true;
}

bool LogReader::Refill() {
  if (ended_ || !file_.Valid()) return false;
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, remaining_));
  const std::int64_t n = want == 0 ? 0 : file_.Read(buffer_.data(), want);
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  remaining_ -= static_cast<std::uint64_t>(n);
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  return true;
}

bool LogReader::NextPiece(std::string& piece) {
  std::string_view view;
  const bool found = NextPiece(view);
  piece.assign(view);
  return found;
}

bool LogReader::NextPiece(std::string_view& piece) {
  // Nearly every piece is a line that stands whole in the buffer: it is handed out where it lies,
  // its CR LF ending turned into a line feed in place.
  if (pos_ < end_) {
    char* const start = buffer_.data() + pos_;
    const std::size_t left = end_ - pos_;
    const std::size_t span = std::min(left, kLogPieceLimit);
    const std::size_t at = FindPieceBreak(start, span);
    if (at < span) {
      if (start[at] == '\n') {
        piece = {start, at + 1};
        pos_ += at + 1;
        return true;
      }
      if (start[at] == '\r' && at + 1 < left && start[at + 1] == '\n') {
        start[at] = '\n';
        piece = {start, at + 1};
        pos_ += at + 2;
        return true;
      }
    } else if (span == kLogPieceLimit) {
      piece = {start, span};
      pos_ += span;
      return true;
    }
  }
  return SpillPiece(piece);
}

bool LogReader::SpillPiece(std::string_view& piece) {
  char* const spill = spill_.data();
  std::size_t size = 0;
  const auto take = [&](const char* from, std::size_t n) {
    std::memcpy(spill + size, from, n);
    size += n;
  };
  const auto done = [&](bool found) {
    piece = {spill, size};
    return found;
  };
  for (;;) {
    if (pos_ >= end_ && !Refill()) return done(size > 0);
    // One scan of the stretch this piece can still take finds the first byte that matters; the
    // buffer's slack keeps the scan's whole loads in bounds.
    const char* start = buffer_.data() + pos_;
    const std::size_t span = std::min(end_ - pos_, kLogPieceLimit - size);
    const std::size_t at = FindPieceBreak(start, span);
    if (at == span) {
      take(start, span);
      pos_ += span;
      if (size >= kLogPieceLimit) return done(true);
      continue;
    }
    const char c = start[at];
    if (c == '\n') {
      take(start, at + 1);
      pos_ += at + 1;
      return done(true);
    }
    if (c == '\r') {
      if (pos_ + at + 1 < end_ && start[at + 1] == '\n') {
        // The usual CR LF line end, taken in one step.
        take(start, at + 1);
        spill[size - 1] = '\n';
        pos_ += at + 2;
        return done(true);
      }
      take(start, at);
      pos_ += at + 1;
      continue;
    }
    // Byte 26 ends the file.
    take(start, at);
    ended_ = true;
    pos_ = end_ = 0;
    return done(size > 0);
  }
}

}  // namespace harvane
