// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cab_header.h"

#include "engine/line_tests.h"
#include "platform/text.h"

namespace harvane {

// "Colon" and "Space", in any case, choose ':' and ' ' as the separator; any other name leaves the
// separator as the member starts it. The record file is registered to be replaced.
TCabHeader::TCabHeader(OutputFiles& outputs, const std::string& outPath,
                       std::string_view separatorName)
    : outputs_(outputs) {
  if (EqualsIgnoreCase(separatorName, "Colon")) {
    separator_ = ':';
  } else if (EqualsIgnoreCase(separatorName, "Space")) {
    separator_ = ' ';
  }
  outId_ = outputs_.Register(outPath, OutputFiles::Mode::kReplace);
}

void TCabHeader::AddColumn(std::string_view name) {
  // "BLANK" adds no column, and the short names CAT-POWER and CAT-ASSISTED become their full
  // header tags.
  if (EqualsIgnoreCase(name, "BLANK")) return;
  if (EqualsIgnoreCase(name, "CAT-POWER")) {
    columns_.emplace_back("CATEGORY-POWER");
  } else if (EqualsIgnoreCase(name, "CAT-ASSISTED")) {
    columns_.emplace_back("CATEGORY-ASSISTED");
  } else {
    columns_.emplace_back(name);
  }
}

bool TCabHeader::AddLine(std::string_view line) {
  // Once a line would pass the limit, every later line of this log is dropped too, until
  // ClearLines, so the kept lines stay an unbroken start of the header. The subtraction cannot
  // wrap, since keptSize_ never exceeds the limit.
  if (dropped_ || line.size() > kKeptLinesLimit - keptSize_) {
    dropped_ = true;
    return false;
  }
  keptSize_ += line.size();
  lines_.emplace_back(line);
  // The last CALLSIGN line wins. One with no value after its colon clears the call.
  if (line.find("CALLSIGN:") == std::string_view::npos) return true;
  sawCallsign_ = true;
  std::string_view value;
  if (ColonToken(line, 1, value)) {
    CopyText(call_, value, kCallLimit);
  } else {
    call_.clear();
  }
  return true;
}

void TCabHeader::ClearLines() {
  lines_.clear();
  keptSize_ = 0;
  dropped_ = false;
  sawCallsign_ = false;
}

HeaderRecord TCabHeader::WriteRecord() {
  const std::string_view call = Trim(call_);
  const auto notWritten = [&] {
    if (!sawCallsign_) return HeaderRecord::kNoCallsignLine;
    return call.empty() ? HeaderRecord::kEmptyCall : HeaderRecord::kCallAlreadyWritten;
  };
  if (call_.empty()) return notWritten();
  // Counted as written before the file is tried, so a failed write is not retried by a later log.
  if (!writtenCalls_.insert(UpperAscii(call)).second) return notWritten();

  record_.clear();
  const std::size_t n = columns_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& tag = columns_[i];
    const char* separator = i + 1 < n ? &separator_ : nullptr;
    bool matched = false;
    for (const std::string& line : lines_) {
      // This is a prefix match: each kept line starting with the tag adds its own value. With
      // columns CALLSIGN and CATEGORY-POWER and a comma separator, a log without a power line
      // gives "K1ABC,N/A\r\n".
      if (tag.empty() || !std::string_view(line).starts_with(tag)) continue;
      matched = true;
      std::string_view value;
      const std::string_view trimmed =
          ColonToken(line, 1, value) ? Trim(value) : std::string_view();
      record_.append(trimmed.empty() ? std::string_view("N/A") : trimmed);
      if (separator) record_.push_back(*separator);
    }
    // A column without a value keeps its place, so later columns stay under their headings.
    if (!matched) {
      record_.append("N/A");
      if (separator) record_.push_back(*separator);
    }
  }
  record_.append("\r\n");
  outputs_.Append(outId_, record_);
  return HeaderRecord::kWritten;
}

}  // namespace harvane
