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

// The fields of a collapsed QSO line: [Start[i], End[i]) for i < Count, the first kMax runs of
// characters other than ' ' and ':'.
struct QsoFields {
  static constexpr std::size_t kMax = 11;
  std::uint8_t Start[kMax] = {};
  std::uint8_t End[kMax] = {};
  std::size_t Count = 0;
};

// Size of the buffer a QSO line is collapsed into: the 100 characters kept and room that the fast
// form writes and reads past them.
inline constexpr std::size_t kQsoLineBufferSize = 128;

// Writes source into line (kQsoLineBufferSize bytes) collapsed as CollapseBlanks does and cut at
// 100 characters, finds the first fields of that line and returns its length.
std::size_t CollapseQsoLineScalar(std::string_view source, char* line, QsoFields& fields);

#if HARVANE_SSE2_SCANS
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

}  // namespace harvane
