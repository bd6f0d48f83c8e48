// SPDX-License-Identifier: GPL-3.0-or-later
// A strict reader of RFC 4180 CSV, as a spreadsheet reads the run report: records end with CR LF,
// fields are separated by commas, a quoted field may hold commas, quotes (doubled) and line ends.
// Anything else (a quote inside an unquoted field, a bare CR or LF, text after a closing quote, an
// unclosed quote, a last record without its CR LF) is refused, so that a test sees every fault.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harvane::testing {

using CsvRecord = std::vector<std::string>;

inline std::optional<std::vector<CsvRecord>> ReadCsv(std::string_view text) {
  std::vector<CsvRecord> records;
  CsvRecord record;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string field;
    if (text[i] == '"') {
      for (++i;; ++i) {
        if (i >= text.size()) return std::nullopt;
        if (text[i] != '"') {
          field += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      for (; i < text.size() && text[i] != ',' && text[i] != '\r'; ++i) {
        if (text[i] == '"' || text[i] == '\n') return std::nullopt;
        field += text[i];
      }
    }
    record.push_back(std::move(field));
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    if (text.substr(i, 2) != "\r\n") return std::nullopt;
    i += 2;
    records.push_back(std::move(record));
    record.clear();
  }
  if (!record.empty()) return std::nullopt;
  return records;
}

}  // namespace harvane::testing
