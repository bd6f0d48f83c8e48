// SPDX-License-Identifier: GPL-3.0-or-later
// The run over one arbitrary log: the input is written as a log in a scratch source directory and
// AssembleLogs runs over it with every output in the scratch directory. The options of the run
// (mode, kHz conversion, separate files, processing mode, separator, overrun) follow from a hash of
// the input, so that a finding replays with the same options.
//
// Checked beyond "no crash, no hang": the run lists the log and ends with its closing lines, no
// output fails, every output holds whole CR LF lines, each QSO output line has its fields, each
// errors record is four lines naming the log, and every QSO line of the log is accounted for.
// Every piece of the log also goes through each form of the QSO line and piece scans the build has,
// held against CollapseBlanks and a plain split.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assembly.h"
#include "engine/date_conversion.h"
#include "engine/line_tests.h"
#include "engine/log_discovery.h"
#include "engine/text_scan.h"
#include "fuzz_scratch.h"

namespace harvane::fuzz {
namespace {

constexpr std::size_t kPiece = 148;

std::uint32_t Hash(std::string_view bytes) {
  std::uint32_t h = 2166136261u;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

bool IsControlOrBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

bool TrimmedStartsWith(std::string_view line, std::string_view tag) {
  std::size_t i = 0;
  while (i < line.size() && IsControlOrBlank(line[i]))
    ++i;
  return line.substr(i).starts_with(tag);
}

// The QSO lines of a log as the run must see them: carriage returns dropped, byte 26 ending the
// file, each line cut into pieces of at most 148 characters with the line feed in the last.
std::size_t CountQsoLines(std::string_view log) {
  std::string text;
  for (const char c : log) {
    if (c == 26) break;
    if (c != '\r') text.push_back(c);
  }
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
    for (std::size_t at = start; at < end; at += kPiece) {
      const std::string_view piece = std::string_view(text).substr(at, std::min(kPiece, end - at));
      if (piece.find(':') != std::string_view::npos && TrimmedStartsWith(piece, "QSO:")) ++count;
    }
    start = end;
  }
  return count;
}

// The collapsed line and first fields of a piece by the plain rules.
void ReferenceSplit(std::string_view piece, std::string& line,
                    std::vector<std::string_view>& fields) {
  CollapseBlanks(line, piece, kQsoLineLimit);
  if (line.size() > kQsoLineLimit) line.resize(kQsoLineLimit);
  fields.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != ' ' && line[i] != ':') continue;
    if (i > start && fields.size() < QsoFields::kMax)
      fields.push_back(std::string_view(line).substr(start, i - start));
    start = i + 1;
  }
}

void CheckFields(const char* text, const QsoFields& fields,
                 const std::vector<std::string_view>& expected) {
  HARVANE_FUZZ_CHECK(fields.Count == expected.size());
  for (std::size_t i = 0; i < fields.Count; ++i) {
    HARVANE_FUZZ_CHECK(std::string_view(text + fields.Start(i), fields.End(i) - fields.Start(i)) ==
                       expected[i]);
  }
}

// Each piece of the log (and the log's first 300 bytes whole) through every scan form.
void CheckScans(std::string_view log) {
  using CollapseForm = std::size_t (*)(std::string_view, char*, QsoFields&);
  using PlainForm = bool (*)(const char*, std::size_t, QsoFields&);
  using BreakForm = std::size_t (*)(const char*, std::size_t);
#if HARVANE_SSE2_SCANS
  const CollapseForm collapses[] = {CollapseQsoLineScalar, CollapseQsoLineSse2};
  const PlainForm plains[] = {SplitPlainQsoLineScalar, SplitPlainQsoLineSse2};
  const BreakForm breaks[] = {FindPieceBreakScalar, FindPieceBreakSse2};
#else
  const CollapseForm collapses[] = {CollapseQsoLineScalar};
  const PlainForm plains[] = {SplitPlainQsoLineScalar};
  const BreakForm breaks[] = {FindPieceBreakScalar};
#endif
  std::string padded(log.substr(0, 300));
  const std::size_t span = padded.size();
  padded.append(kScanOverread, 'x');
  std::size_t firstBreak = 0;
  while (firstBreak < span && padded[firstBreak] != '\n' && padded[firstBreak] != '\r' &&
         padded[firstBreak] != 26)
    ++firstBreak;
  for (const BreakForm find : breaks)
    HARVANE_FUZZ_CHECK(find(padded.data(), span) == firstBreak);

  std::vector<std::string_view> pieces = {std::string_view(padded).substr(0, span)};
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t lf = log.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? log.size() : lf + 1;
    for (std::size_t at = start; at < end; at += kPiece)
      pieces.push_back(log.substr(at, std::min(kPiece, end - at)));
    start = end;
  }
  std::string expectedLine;
  std::vector<std::string_view> expectedFields;
  for (const std::string_view piece : pieces) {
    ReferenceSplit(piece, expectedLine, expectedFields);
    for (const CollapseForm collapse : collapses) {
      char line[kQsoLineBufferSize] = {};
      QsoFields fields;
      const std::size_t length = collapse(piece, line, fields);
      HARVANE_FUZZ_CHECK(std::string_view(line, length) == expectedLine);
      CheckFields(line, fields, expectedFields);
    }
    if (piece.size() > kQsoLineLimit) continue;
    bool verdict = false;
    for (std::size_t i = 0; i < std::size(plains); ++i) {
      char raw[kQsoLineBufferSize] = {};
      std::memcpy(raw, piece.data(), piece.size());
      QsoFields fields;
      const bool plain = plains[i](raw, piece.size(), fields);
      if (i == 0) verdict = plain;
      HARVANE_FUZZ_CHECK(plain == verdict);
      if (plain) CheckFields(raw, fields, expectedFields);
    }
  }
}

// The lines of an output, each of which must end with CR LF.
std::vector<std::string_view> OutputLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    HARVANE_FUZZ_CHECK(lf != std::string_view::npos && lf > start && bytes[lf - 1] == '\r');
    const std::string_view line = bytes.substr(start, lf - 1 - start);
    HARVANE_FUZZ_CHECK(line.find('\r') == std::string_view::npos);
    lines.push_back(line);
    start = lf + 1;
  }
  return lines;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = line.find(' ', start);
    words.push_back(line.substr(start, blank - start));
    if (blank == std::string_view::npos) return words;
    start = blank + 1;
  }
}

struct Scratch {
  ScratchDir dir;
  std::string source = dir / "src";
  std::string out = dir / "out";
  std::string log = dir / "src/entrant.log";
  std::string errors = dir / "OstrelLogProcErrors.txt";
  std::string header = dir / "out/header.txt";
  std::string soapbox = dir / "out/soapbox.txt";
  std::string qso[3] = {dir / "out/p1.txt", dir / "out/p2.txt", dir / "out/p3.txt"};

  Scratch() {
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(out);
  }
};

}  // namespace
}  // namespace harvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harvane;
  using namespace harvane::fuzz;
  static const Scratch s;
  static const PeriodLimits periods = {
      {{PeriodDateTime("20-Aug-2011", "1200"), PeriodDateTime("20-Aug-2011", "1559")},
       {PeriodDateTime("20-Aug-2011", "2000"), PeriodDateTime("20-Aug-2011", "2359")},
       {PeriodDateTime("21-Aug-2011", "0400"), PeriodDateTime("21-Aug-2011", "0759")}}};
  static const char* const kSeparators[] = {"Comma", "Colon", "Space"};
  static const int kOverruns[] = {0, 1, 5};

  const std::string_view log(reinterpret_cast<const char*>(data), size);
  CheckScans(log);
  WriteWhole(s.log, log);
  for (const std::string* path :
       {&s.errors, &s.header, &s.soapbox, &s.qso[0], &s.qso[1], &s.qso[2]})
    std::filesystem::remove(*path);

  const std::uint32_t h = Hash(log);
  RunInputs in;
  in.SourceDir = s.source;
  in.HeaderColumns = {"CALLSIGN", (h & 0x100) ? "BLANK" : "CAT-POWER", "CAT-ASSISTED", "NAME",
                      "EMAIL"};
  in.SeparatorName = kSeparators[(h >> 5) % 3];
  in.HeaderOutFile = s.header;
  in.SoapboxOutFile = s.soapbox;
  in.QsoOutFile1 = s.qso[0];
  in.QsoOutFile2 = s.qso[1];
  in.QsoOutFile3 = s.qso[2];
  in.IncludeMode = h & 1;
  in.ConvertKHz = h & 2;
  in.SeparateFiles = h & 4;
  in.ProcessIndex = static_cast<int>((h >> 3) % 4);
  in.Periods = periods;
  in.OverrunMinutes = kOverruns[(h >> 9) % 3];
  in.ErrorsPath = s.errors;

  TLogList logFiles;
  StatusLineList status;
  try {
    RunObserver observer;
    AssembleLogs(in, nullptr, logFiles, status, observer);
  } catch (...) {
    HARVANE_FUZZ_CHECK(!"the run must not throw over any log");
  }

  // The log's line, its warnings, the two totals lines and the four closing lines; every QSO line
  // of the log is counted.
  const std::vector<std::string>& lines = status.Lines();
  HARVANE_FUZZ_CHECK(lines.size() >= 7 && lines.front() == "Processing: ENTRANT.LOG");
  const std::vector<std::string> closing = {
      " ", " ", "QSO Errors are written to the following file", s.errors};
  HARVANE_FUZZ_CHECK(std::equal(closing.begin(), closing.end(), lines.end() - 4));
  for (std::size_t i = 1; i + 6 < lines.size(); ++i)
    HARVANE_FUZZ_CHECK(lines[i].starts_with("Warning: "));
  HARVANE_FUZZ_CHECK(lines[lines.size() - 6] == "Logs: 1 read, 0 could not be opened, 0 skipped");
  HARVANE_FUZZ_CHECK(lines[lines.size() - 5].starts_with(
      "QSO lines: " + std::to_string(CountQsoLines(log)) + " read, "));
  HARVANE_FUZZ_CHECK(logFiles.Count() == 1 && logFiles[0].Path == s.source + "/entrant.log");

  // At most one header record for one log, and a soapbox block is its call sign, its texts and
  // two empty lines.
  HARVANE_FUZZ_CHECK(OutputLines(ReadWhole(s.header)).size() <= 1);
  const std::string soapboxText = ReadWhole(s.soapbox);
  const std::vector<std::string_view> soapbox = OutputLines(soapboxText);
  if (!soapbox.empty()) {
    HARVANE_FUZZ_CHECK(soapbox.size() >= 4 && soapbox.front().ends_with("--"));
    HARVANE_FUZZ_CHECK(soapbox[soapbox.size() - 1].empty() && soapbox[soapbox.size() - 2].empty());
  }

  std::size_t records = 0;
  for (const std::string& path : s.qso) {
    const std::string text = ReadWhole(path);
    for (const std::string_view line : OutputLines(text)) {
      const std::vector<std::string_view> words = Words(line);
      HARVANE_FUZZ_CHECK(words.size() == (in.IncludeMode ? 10u : 9u));
      for (const std::string_view word : words)
        HARVANE_FUZZ_CHECK(!word.empty() && word.find(':') == std::string_view::npos);
      if (in.ConvertKHz) {
        const std::string_view band = words.front();
        HARVANE_FUZZ_CHECK(band == "160" || band == "80" || band == "40" || band == "20" ||
                           band == "15" || band == "10");
      }
      ++records;
    }
  }
  const std::string errorsText = ReadWhole(s.errors);
  const std::vector<std::string_view> errors = OutputLines(errorsText);
  HARVANE_FUZZ_CHECK(errors.size() % 4 == 0);
  for (std::size_t i = 0; i < errors.size(); i += 4) {
    HARVANE_FUZZ_CHECK(errors[i] == logFiles[0].Path);
    HARVANE_FUZZ_CHECK(errors[i + 1].size() <= 100);
    const std::string_view message = errors[i + 2];
    HARVANE_FUZZ_CHECK(
        message == "ERROR: time is not in any period" || message == "ERROR: incomplete data" ||
        message == "ERROR: frequency out of band" || message == "ERROR: invalid date or time");
    HARVANE_FUZZ_CHECK(errors[i + 3].empty());
    ++records;
  }
  // Every QSO line ends in a QSO file or the errors file, except the lines of other periods
  // when one period is processed.
  const std::size_t qsoLines = CountQsoLines(log);
  if (in.ProcessIndex == 0) {
    HARVANE_FUZZ_CHECK(records == qsoLines);
  } else {
    HARVANE_FUZZ_CHECK(records <= qsoLines);
  }
  return 0;
}
