// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a simulated contest for the cross-check benchmark: the logs, the settings file that
// processes them, the report a correct cross-check writes, and what was injected.
//
//   make-contest OUTDIR [--logs N] [--qsos N] [--seed S] [--window W]
//
// OUTDIR receives the logs; beside it OUTDIR.rst (the settings: the three periods of 20/21 Aug
// 2011, every output in OUTDIR.out), OUTDIR.truth.csv (the expected report) and, last,
// OUTDIR.counts (JSON), whose presence means the contest is complete.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "contest_sim.h"

namespace {

namespace fs = std::filesystem;
using harvane::bench::ContestCounts;
using harvane::bench::ContestPlan;

// Writes text as raw bytes and throws std::runtime_error if opening, writing or closing fails.
void WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
      std::fclose(f) != 0) {
    throw std::runtime_error("cannot write " + path);
  }
}

// Builds the settings file with CRLF line ends. It sets the three periods from the header's tables
// (the same minutes as kPeriodFirst and kPeriodLast), the source folder of the logs, the header
// columns, and every output file inside dest.
std::string Settings(const std::string& source, const std::string& dest) {
  using harvane::bench::kPeriodDates;
  using harvane::bench::kPeriodEnds;
  using harvane::bench::kPeriodStarts;
  std::string s =
      "WANTS_PERIODS=YES\r\nWANTS_DEFAULT_PERIODS=NO\r\nALLOW_OVERRUN=NO\r\n"
      "OVERRUN_MINS=0\r\n";
  for (int p = 0; p < 3; ++p) {
    const std::string n = std::to_string(p + 1);
    s += "PERIOD" + n + "_START_DATE=" + kPeriodDates[p] + "\r\n";
    s += "PERIOD" + n + "_START_TIME=" + kPeriodStarts[p] + "\r\n";
    s += "PERIOD" + n + "_END_DATE=" + kPeriodDates[p] + "\r\n";
    s += "PERIOD" + n + "_END_TIME=" + kPeriodEnds[p] + "\r\n";
  }
  s += "PROCESS_PERIOD_INDEX=0\r\nSOURCE_DIR=" + source + "\r\nSOURCE_FILE_EXT=log\r\n";
  s += "DESTINATION_DIR=" + dest + "\r\n";
  s += "HDR_COL1=CALLSIGN\r\nHDR_COL2=CAT-POWER\r\nHDR_COL3=CAT-ASSISTED\r\nHDR_COL4=NAME\r\n"
       "HDR_COL5=EMAIL\r\nCOL_SEP_INDEX=0\r\n";
  s += "HDR_OUT_FILE=" + dest + "/header.txt\r\nSOAPBOX_OUT_FILE=" + dest + "/soapbox.txt\r\n";
  s += "QSO_OUT_FILE=" + dest + "/qso1.txt\r\nQSO_OUT_FILE2=" + dest + "/qso2.txt\r\n";
  s += "QSO_OUT_FILE3=" + dest + "/qso3.txt\r\nWANTS_CONVERT_KHZ=YES\r\nWANTS_MODE=YES\r\n";
  return s;
}

// Writes one "name": value line per count, using std::to_string of an unsigned long long.
std::string Json(const ContestPlan& plan, const ContestCounts& c) {
  const auto field = [](const char* name, unsigned long long value) {
    return std::string("  \"") + name + "\": " + std::to_string(value);
  };
  std::string json = "{\n";
  for (const std::string& line : {field("logs", c.Logs),
                                  field("qso_lines", c.QsoLines),
                                  field("log_bytes", c.LogBytes),
                                  field("seed", plan.Seed),
                                  field("aimed_qso_lines", plan.QsoLines),
                                  field("window", static_cast<unsigned>(plan.WindowMinutes)),
                                  field("injected_missing", c.Missing),
                                  field("injected_busted", c.Busted),
                                  field("injected_exchange", c.Exchange),
                                  field("injected_dupes", c.Dupes),
                                  field("injected_uniques", c.Uniques),
                                  field("clock_off_logs", c.ClockOffLogs),
                                  field("checked", c.Checked),
                                  field("confirmed", c.Confirmed),
                                  field("exchange", c.ExchangeClass),
                                  field("not_in_log", c.NotInLog),
                                  field("busted_call", c.BustedCall),
                                  field("unique", c.Unique),
                                  field("unverified", c.Unverified),
                                  field("dupes", c.DupeFlags),
                                  field("report_rows", c.ReportRows)}) {
    json += line + ",\n";
  }
  // Drops the final ",\n" so the last field has no trailing comma.
  json.resize(json.size() - 2);
  return json + "\n}\n";
}

// Exits with status 2 on any bad command line.
[[noreturn]] void Usage() {
  std::fputs("usage: make-contest OUTDIR [--logs N] [--qsos N] [--seed S] [--window W]\n", stderr);
  std::exit(2);
}

}  // namespace

// Returns 0 on success and 1 when a file cannot be written.
int main(int argc, char** argv) {
  if (argc < 2) Usage();
  ContestPlan plan;
  const std::string out = fs::absolute(argv[1]).lexically_normal().string();
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    // Every option takes a value, so an option at the end of the line is a usage error.
    if (i + 1 >= argc) Usage();
    // Parsed as a decimal number and narrowed to the field's type.
    const unsigned long long value = std::strtoull(argv[++i], nullptr, 10);
    if (option == "--logs") {
      plan.Logs = static_cast<int>(value);
    } else if (option == "--qsos") {
      plan.QsoLines = value;
    } else if (option == "--seed") {
      plan.Seed = static_cast<std::uint32_t>(value);
    } else if (option == "--window") {
      plan.WindowMinutes = static_cast<int>(value);
    } else {
      Usage();
    }
  }
  try {
    // The counts file goes first, so an interrupted run leaves no sign of completeness.
    fs::remove(out + ".counts");
    // Clears logs left by an earlier run before WriteContest creates the folder again.
    fs::remove_all(out);
    const ContestCounts counts = harvane::bench::WriteContest(plan, out, out + ".truth.csv");
    // The settings point the source at OUTDIR and every output into OUTDIR.out, which is created
    // empty.
    WriteText(out + ".rst", Settings(out, out + ".out"));
    fs::create_directories(out + ".out");
    // Written last; its presence marks a complete contest.
    WriteText(out + ".counts", Json(plan, counts));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-contest: %s\n", e.what());
    return 1;
  }
  return 0;
}
