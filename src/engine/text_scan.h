// SPDX-License-Identifier: GPL-3.0-or-later
// The byte scans every line of a log goes through: where a piece of the log ends, and the collapse
// and field split of a QSO line. Each has a plain form, a byte at a time, and an SSE2 form, 16
// bytes at a time; the build picks one (SSE2 wherever the target has it, unless
// HARVANE_SCALAR_SCANS is defined) and the other stays callable where it exists, so that tests and
// fuzz targets can hold both against the reference helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__) && !defined(HARVANE_SCALAR_SCANS)
#define HARVANE_SSE2_SCANS 1
#endif

namespace harvane {

// Bytes the scans may read past the end of what they are given: callers keep them readable.
inline constexpr std::size_t kScanOverread = 16;

// Offset of the first line feed, carriage return or byte 26 among the n bytes at p; n when there is
// none.
std::size_t FindPieceBreakScalar(const char* p, std::size_t n);

// The fields of a collapsed QSO line, the first kMax runs of characters other than ' ' and ':':
// field i is [Start(i), End(i)) for i < Count.
struct QsoFields {
  static constexpr std::size_t kMax = 11;
  // Start and end of each field in turn, and room for the fast split to store 8 bytes at once.
  std::uint8_t Bound[2 * kMax + 8] = {};
  std::size_t Count = 0;
  std::size_t Start(std::size_t i) const { return Bound[2 * i]; }
  std::size_t End(std::size_t i) const { return Bound[2 * i + 1]; }
};

// Size of the buffer a QSO line is collapsed into: the 100 characters kept and room that the fast
// form writes and reads past them.
inline constexpr std::size_t kQsoLineBufferSize = 128;

// Writes source into line (kQsoLineBufferSize bytes) collapsed as CollapseBlanks does and cut at
// 100 characters, finds the first fields of that line and returns its length.
std::size_t CollapseQsoLineScalar(std::string_view source, char* line, QsoFields& fields);

// For a line of at most 100 bytes at the start of a kQsoLineBufferSize buffer whose collapse would
// only shorten runs of blanks (no tab, vertical tab or form feed, line ends only after the last
// field): finds the line's fields in place, as they stand in the collapsed line, and returns true.
// Returns false for every other line, which is then collapsed.
bool SplitPlainQsoLineScalar(const char* raw, std::size_t size, QsoFields& fields);

#if HARVANE_SSE2_SCANS
bool SplitPlainQsoLineSse2(const char* raw, std::size_t size, QsoFields& fields);
std::size_t FindPieceBreakSse2(const char* p, std::size_t n);
std::size_t CollapseQsoLineSse2(std::string_view source, char* line, QsoFields& fields);
#endif

// The forms the build chose.
inline std::size_t FindPieceBreak(const char* p, std::size_t n) {
#if HARVANE_SSE2_SCANS
  return FindPieceBreakSse2(p, n);
#else
  return FindPieceBreakScalar(p, n);
#endif
}

inline std::size_t CollapseQsoLine(std::string_view source, char* line, QsoFields& fields) {
#if HARVANE_SSE2_SCANS
  return CollapseQsoLineSse2(source, line, fields);
#else
  return CollapseQsoLineScalar(source, line, fields);
#endif
}

inline bool SplitPlainQsoLine(const char* raw, std::size_t size, QsoFields& fields) {
#if HARVANE_SSE2_SCANS
  return SplitPlainQsoLineSse2(raw, size, fields);
#else
  return SplitPlainQsoLineScalar(raw, size, fields);
#endif
}

}  // namespace harvane
