// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/text_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine/line_tests.h"

#if HARVANE_SSE2_SCANS
#include <emmintrin.h>
#endif

namespace harvane {

// The fast collapse writes whole 16-byte chunks from below the limit on; the split reads 7 of them.
static_assert(kQsoLineBufferSize >= kQsoLineLimit + 16 && kQsoLineBufferSize >= 7 * 16);

std::size_t FindPieceBreakScalar(const char* p, std::size_t n) {
  constexpr std::uint32_t kBreaks = (1u << '\n') | (1u << '\r') | (1u << 26);
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c <= 26 && ((kBreaks >> c) & 1u) != 0) return i;
  }
  return n;
}

std::size_t CollapseQsoLineScalar(std::string_view source, char* line, QsoFields& fields) {
  // The fields are found in the same pass: runs of ordinary characters are copied in a tight loop
  // and only the separators take the slow road.
  enum : unsigned char { kOrdinary, kTab, kBlank, kLineEnd, kColon };
  static constexpr auto kClass = [] {
    std::array<unsigned char, 256> table{};
    table['\t'] = kTab;
    table[' '] = kBlank;
    table['\n'] = table['\r'] = kLineEnd;
    table[':'] = kColon;
    return table;
  }();
  const auto kindOf = [](char c) { return kClass[static_cast<unsigned char>(c)]; };
  const auto mark = [](std::size_t at) { return static_cast<std::uint8_t>(at); };

  const char* p = source.data();
  const char* const end = p + source.size();
  std::size_t count = 0;
  std::size_t found = 0;
  bool blankAllowed = true;
  bool inField = false;  // the last kept character belongs to a field (not ' ' or ':')
  bool counted = false;  // that field is one of the first kMax
  while (p < end && count < kQsoLineLimit) {
    if (kindOf(*p) == kOrdinary) {
      const char* const stop = p + std::min<std::size_t>(end - p, kQsoLineLimit - count);
      const std::size_t first = count;
      while (p < stop && kindOf(*p) == kOrdinary)
        line[count++] = *p++;
      if (!inField) {
        inField = true;
        counted = found < QsoFields::kMax;
        if (counted) fields.Bound[2 * found++] = mark(first);
      }
      if (counted) fields.Bound[2 * found - 1] = mark(count);
      blankAllowed = true;
      continue;
    }
    const char c = *p++;
    const unsigned char kind = kindOf(c);
    if (kind == kLineEnd) continue;
    if (kind == kColon) {
      blankAllowed = true;
      inField = false;
    } else if (!blankAllowed) {
      continue;
    } else {
      blankAllowed = false;
      if (kind == kBlank) {
        inField = false;
      } else {
        // A kept tab separates nothing: it belongs to the field around it.
        if (!inField) {
          inField = true;
          counted = found < QsoFields::kMax;
          if (counted) fields.Bound[2 * found++] = mark(count);
        }
        if (counted) fields.Bound[2 * found - 1] = mark(count + 1);
      }
    }
    line[count++] = c;
    if (kind == kBlank || kind == kTab) {
      // The rest of a run of blanks, tabs and line ends is dropped whole.
      while (p < end && kindOf(*p) != kOrdinary && kindOf(*p) != kColon)
        ++p;
    }
  }
  fields.Count = found;
  return count;
}

bool SplitPlainQsoLineScalar(const char* raw, std::size_t size, QsoFields& fields) {
  if (size > kQsoLineLimit) return false;
  std::size_t end = size;
  while (end > 0 && (raw[end - 1] == '\n' || raw[end - 1] == '\r'))
    --end;
  std::size_t found = 0;
  bool inField = false;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = raw[i];
    if (c == ' ' || c == ':') {
      if (inField && found <= QsoFields::kMax)
        fields.Bound[2 * found - 1] = static_cast<std::uint8_t>(i);
      inField = false;
    } else if (c >= '\t' && c <= '\r') {
      return false;
    } else if (!inField) {
      inField = true;
      if (found < QsoFields::kMax) fields.Bound[2 * found] = static_cast<std::uint8_t>(i);
      ++found;
    }
  }
  if (inField && found <= QsoFields::kMax)
    fields.Bound[2 * found - 1] = static_cast<std::uint8_t>(end);
  fields.Count = std::min(found, QsoFields::kMax);
  return true;
}

#if HARVANE_SSE2_SCANS

namespace {

constexpr std::size_t kBlock = 64;

std::uint64_t Bits(__m128i matches) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(matches));
}

__m128i Load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The blanks and tabs, and the line ends, of 64 bytes as bit masks (bit i for byte i).
void MaskBlock(const char* p, std::uint64_t& blanks, std::uint64_t& lineEnds) {
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  blanks = 0;
  lineEnds = 0;
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i v = Load16(p + 16 * k);
    blanks |= Bits(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab))) << (16 * k);
    lineEnds |= Bits(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))) << (16 * k);
  }
}

// The blanks and colons, and the bytes 9 to 13 (tab, line feed, vertical tab, form feed, carriage
// return), of 16 bytes as bit masks.
inline void PlainMasks16(const char* p, std::uint64_t& sep, std::uint64_t& odd) {
  const __m128i v = Load16(p);
  const __m128i bytes9to13 =
      _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(128 - 9))),
                     _mm_set1_epi8(static_cast<char>(-128 + 5)));
  sep = Bits(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8(':'))));
  odd = Bits(bytes9to13);
}

// For each byte value, the positions of its set bits packed in bytes from the lowest up, and
// their number.
struct BitPositions {
  std::uint64_t Packed[256];
  std::uint8_t Count[256];
};

constexpr BitPositions kBitPositions = [] {
  BitPositions table{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned count = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if ((value >> bit) & 1u) table.Packed[value] |= std::uint64_t{bit} << (8 * count++);
    }
    table.Count[value] = static_cast<std::uint8_t>(count);
  }
  return table;
}();

// Stores the starts and ends of the first fields of a line of the given length from the 128-bit
// mask of its separators, which has every bit from the length on set.
void FieldsOfSeparators(const std::uint64_t sep[2], std::size_t length, QsoFields& fields) {
  const std::uint64_t in0 = ~sep[0];
  const std::uint64_t in1 = ~sep[1];
  // Every change between separator and field is a start or an end, in turn; they are read a byte
  // of the mask at a time, eight positions stored at once (bytes are little-endian on x86) into
  // the room behind the bounds, until the first fields are all found.
  const std::uint64_t change[2] = {in0 ^ (in0 << 1), in1 ^ ((in1 << 1) | (in0 >> 63))};
  std::uint8_t* const bound = fields.Bound;
  std::size_t n = 0;
  for (std::size_t w = 0; w <= length / 64; ++w) {
    std::uint64_t offset = 0x4040404040404040ULL * w;
    for (std::uint64_t m = change[w]; m != 0 && n < 2 * QsoFields::kMax; m >>= 8) {
      const std::uint64_t at = kBitPositions.Packed[m & 0xffu] + offset;
      std::memcpy(bound + n, &at, sizeof at);
      n += kBitPositions.Count[m & 0xffu];
      offset += 0x0808080808080808ULL;
    }
  }
  fields.Count = std::min(n / 2, QsoFields::kMax);
}

// The collapse: 64 bytes are classified at once, and the runs of kept bytes between the dropped
// ones are copied 16 bytes at a time.
std::size_t CollapseSse2(std::string_view source, char* line) {
  const char* p = source.data();
  std::size_t left = source.size();
  std::size_t count = 0;
  // 1 when the last byte before this block that is not a line end was a blank or a tab.
  std::uint64_t afterBlank = 0;
  alignas(16) char tail[2 * kBlock + kScanOverread] = {};
  bool inTail = false;
  while (left > 0 && count < kQsoLineLimit) {
    if (!inTail && left < kBlock + kScanOverread) {
      // The end of the source is scanned from a copy, so that whole loads stay in bounds.
      std::memcpy(tail, p, left);
      p = tail;
      inTail = true;
    }
    const std::size_t n = std::min(left, kBlock);
    const std::uint64_t valid = n == kBlock ? ~0ULL : (1ULL << n) - 1;
    std::uint64_t blanks;
    std::uint64_t lineEnds;
    MaskBlock(p, blanks, lineEnds);
    blanks &= valid;
    lineEnds &= valid;
    // A blank or tab is dropped when the last byte before it that is not a line end is a blank or
    // a tab. Line ends are looked through by letting a carry run along each run of them.
    const std::uint64_t afterW = (blanks << 1) | afterBlank;
    const std::uint64_t throughEnds = (lineEnds + (afterW & lineEnds)) ^ lineEnds;
    std::uint64_t keep = valid & ~lineEnds & ~(blanks & (afterW | throughEnds));
    const std::uint64_t others = valid & ~lineEnds;
    if (others != 0) afterBlank = (blanks >> (63 - std::countl_zero(others))) & 1;
    while (keep != 0) {
      const auto start = static_cast<std::size_t>(std::countr_zero(keep));
      const std::uint64_t next = keep + (keep & (~keep + 1));  // clears the lowest run
      const auto stop = static_cast<std::size_t>(next != 0 ? std::countr_zero(next) : 64);
      keep &= next;
      const std::size_t take = std::min(stop - start, kQsoLineLimit - count);
      for (std::size_t j = 0; j < take; j += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + count + j), Load16(p + start + j));
      count += take;
      if (count == kQsoLineLimit) break;
    }
    p += n;
    left -= n;
  }
  return count;
}

// The field split of a collapsed line of at most 100 characters, from 128-bit separator masks.
void SplitSse2(const char* line, std::size_t length, QsoFields& fields) {
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i colon = _mm_set1_epi8(':');
  std::uint64_t sep[2] = {0, 0};
  for (unsigned k = 0; k < 7; ++k) {
    const __m128i v = Load16(line + 16 * k);
    sep[k / 4] |= Bits(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, colon)))
                  << (16 * (k % 4));
  }
  // Everything from the end of the line on separates, so every field ends inside the masks.
  if (length < 64) {
    sep[0] |= ~0ULL << length;
    sep[1] = ~0ULL;
  } else {
    sep[1] |= ~0ULL << (length - 64);
  }
  FieldsOfSeparators(sep, length, fields);
}

}  // namespace

bool SplitPlainQsoLineSse2(const char* raw, std::size_t size, QsoFields& fields) {
  if (size > kQsoLineLimit) return false;
  // Line ends after the last field end the line; anywhere else they, and tabs, vertical tabs and
  // form feeds, make it a line to collapse.
  while (size > 0 && (raw[size - 1] == '\n' || raw[size - 1] == '\r'))
    --size;
  // The buffer's first 112 bytes hold every line, so whole loads cover it; most lines need four.
  std::uint64_t sep[2] = {0, 0};
  std::uint64_t odd[2] = {0, 0};
  const auto masks = [raw, &sep, &odd](unsigned k) {
    std::uint64_t sepBits;
    std::uint64_t oddBits;
    PlainMasks16(raw + 16 * k, sepBits, oddBits);
    sep[k / 4] |= sepBits << (16 * (k % 4));
    odd[k / 4] |= oddBits << (16 * (k % 4));
  };
  masks(0);
  masks(1);
  masks(2);
  masks(3);
  if (size > 64) {
    masks(4);
    masks(5);
    if (size > 96) masks(6);
  }
  // Bits of the bytes past the line.
  const std::uint64_t past0 = size < 64 ? ~0ULL << size : 0;
  const std::uint64_t past1 = size < 64 ? ~0ULL : ~0ULL << (size - 64);
  if (((odd[0] & ~past0) | (odd[1] & ~past1)) != 0) return false;
  const std::uint64_t all[2] = {sep[0] | past0, sep[1] | past1};
  FieldsOfSeparators(all, size, fields);
  return true;
}

std::size_t FindPieceBreakSse2(const char* p, std::size_t n) {
  // One signed compare finds every byte below 27 and every byte from 128 up; the few that are not
  // breaks (tabs, mostly) are passed over one by one.
  const __m128i limit = _mm_set1_epi8(27);
  for (std::size_t at = 0; at < n; at += 16) {
    for (std::uint64_t m = Bits(_mm_cmplt_epi8(Load16(p + at), limit)); m != 0; m &= m - 1) {
      const std::size_t i = at + static_cast<std::size_t>(std::countr_zero(m));
      if (i >= n) return n;
      const char c = p[i];
      if (c == '\n' || c == '\r' || c == 26) return i;
    }
  }
  return n;
}

std::size_t CollapseQsoLineSse2(std::string_view source, char* line, QsoFields& fields) {
  const std::size_t length = CollapseSse2(source, line);
  SplitSse2(line, length, fields);
  return length;
}

#endif

}  // namespace harvane
