// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/line_tests.h"

#include <array>
#include <cstring>

#include "platform/text.h"

namespace harvane {
namespace {

// KindOfLine only tries these tags for lines beginning with C, N or E; a tag starting with another
// letter also needs a case there.
constexpr std::array<std::string_view, 5> kHeaderTags = {
    "CALLSIGN:", "CATEGORY-POWER:", "CATEGORY-ASSISTED:", "NAME:", "EMAIL:"};

bool TrimmedStartsWith(std::string_view line, std::string_view tag) {
  return Trim(line).starts_with(tag);
}

}  // namespace

bool IsHeaderLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  for (std::string_view tag : kHeaderTags) {
    if (trimmed.starts_with(tag)) return true;
  }
  return false;
}

bool IsSoapboxLine(std::string_view line) {
  return TrimmedStartsWith(line, "SOAPBOX:");
}

bool IsQsoLine(std::string_view line) {
  return TrimmedStartsWith(line, "QSO:");
}

LineKind KindOfLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty()) return LineKind::kOther;
  // Only the tags that can begin with this character are tried.
  switch (trimmed.front()) {
    case 'Q':
      return trimmed.starts_with("QSO:") ? LineKind::kQso : LineKind::kOther;
    case 'S':
      return trimmed.starts_with("SOAPBOX:") ? LineKind::kSoapbox : LineKind::kOther;
    case 'C':
    case 'N':
    case 'E':
      return IsHeaderLine(trimmed) ? LineKind::kHeader : LineKind::kOther;
    default:
      return LineKind::kOther;
  }
}

void CopyText(std::string& dest, std::string_view source, std::size_t limit) {
  // substr clamps the length, so a limit longer than source copies all of it.
  dest.assign(source.substr(0, limit));
}

void CollapseBlanks(std::string& dest, std::string_view source, std::size_t limit) {
  dest.clear();
  // Starts true so a leading blank is kept; in "A \t B" only the first blank survives, giving "A
  // B".
  bool blankAllowed = true;
  for (const char c : source) {
    if (c == ' ' || c == '\t') {
      if (!blankAllowed) continue;
      blankAllowed = false;
    } else if (c == '\n' || c == '\r') {
      // Line ends are dropped without resetting blankAllowed, so blanks on both sides of a line
      // break still collapse to one.
      continue;
    } else {
      blankAllowed = true;
    }
    dest.push_back(c);
    // Stops once dest holds limit + 1 characters, so a result longer than limit shows that the
    // source went past it.
    if (dest.size() > limit) break;
  }
}

bool ColonToken(std::string_view line, std::size_t index, std::string_view& token) {
  std::size_t pos = 0;
  std::size_t found = 0;
  while (pos < line.size()) {
    // Runs of colons are skipped and never counted as empty tokens: in "a::b", index 1 is "b", and
    // in "QSO: 7000" it is " 7000", blanks kept.
    while (pos < line.size() && line[pos] == ':')
      ++pos;
    if (pos >= line.size()) break;
    std::size_t end = line.find(':', pos);
    if (end == std::string_view::npos) end = line.size();
    if (found == index) {
      token = line.substr(pos, end - pos);
      return true;
    }
    ++found;
    pos = end;
  }
  return false;
}

}  // namespace harvane
