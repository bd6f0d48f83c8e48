// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text.h"

namespace harvane {
namespace {

// The unsigned cast keeps bytes from 128 upward, such as those of UTF-8 text, from counting as
// blanks. Only codes 0 to 32 (the control codes and the space) are trimmed.
bool IsTrimmed(char c) {
  return static_cast<unsigned char>(c) <= 32;
}
char Upper(char c) {
  // Only a to z change, so bytes of other encodings pass through as they are.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string_view Trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsTrimmed(text[begin]))
    ++begin;
  std::size_t end = text.size();
  // The end stops at begin, so a text made only of blanks gives an empty view.
  while (end > begin && IsTrimmed(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

std::string_view RightTrim(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsTrimmed(text[end - 1]))
    --end;
  return text.substr(0, end);
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = Upper(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Upper never changes a length, so texts of different sizes can never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::string Shown(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only codes 0 to 31 become "?". Code 127 and bytes from 128 upward are left alone, so UTF-8
    // names stay readable.
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  return out;
}

}  // namespace harvane
