// SPDX-License-Identifier: GPL-3.0-or-later
// Cabrillo line tests and the bounded text helpers the extractors are built on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace harvane {

inline constexpr std::size_t kCallLimit = 20;
inline constexpr std::size_t kQsoLineLimit = 100;
inline constexpr std::size_t kPathLimit = 260;
inline constexpr std::size_t kLogPieceLimit = 148;
// The header lines, and the soapbox lines, kept of one log: characters as read, line ends included.
inline constexpr std::size_t kKeptLinesLimit = 1024 * 1024;

// True when the trimmed line begins with CALLSIGN:, CATEGORY-POWER:, CATEGORY-ASSISTED:, NAME: or
// EMAIL: (letter case significant).
bool IsHeaderLine(std::string_view line);
// True when the trimmed line begins with SOAPBOX:.
bool IsSoapboxLine(std::string_view line);
// True when the trimmed line begins with QSO:.
bool IsQsoLine(std::string_view line);

enum class LineKind { kHeader, kSoapbox, kQso, kOther };
// The three tests in their order, on one trimmed view of the line: the first that holds decides.
LineKind KindOfLine(std::string_view line);

// dest = the first `limit` characters of source.
void CopyText(std::string& dest, std::string_view source, std::size_t limit);
// dest = source with each run of blanks and tabs reduced to its first character and carriage
// returns and line feeds removed, stopping after limit + 1 kept characters.
void CollapseBlanks(std::string& dest, std::string_view source, std::size_t limit);

// The index-th (0-based) maximal non-empty run of characters other than ':'; nothing when the
// line has fewer runs.
bool ColonToken(std::string_view line, std::size_t index, std::string_view& token);

}  // namespace harvane
