// SPDX-License-Identifier: GPL-3.0-or-later
// The cross-check: classes, tie rules, the time window, dupes and the texts it keeps once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/cross_check.h"
#include "engine/date_conversion.h"
#include "engine/edit_distance.h"
#include "engine/text_pool.h"

namespace harvane {
namespace {

// A log as a test writes it: the call sign and one text per QSO,
//   "BAND MODE TIME SENT1 SENT2 WORKED RCVD1 RCVD2 [pN]"
// with TIME as HHMM on 2011-08-20 or as yyyy-mm-dd@HHMM, and the period 1 unless pN says so.
// Line numbers are 10, 20, 30 ... unless lines gives them.
struct LogSpec {
  std::string Call;
  std::vector<std::string> Qsos;
  std::vector<std::uint64_t> Lines = {};
};

// Splits on runs of whitespace, so extra spaces between fields do not matter.
std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;)
    tokens.push_back(token);
  return tokens;
}

// Owns the texts the QSO lines point into until they are added.
void Gather(CrossCheck& xc, const std::vector<LogSpec>& logs) {
  for (const LogSpec& log : logs) {
    for (std::size_t i = 0; i < log.Qsos.size(); ++i) {
      const std::vector<std::string> t = Tokens(log.Qsos[i]);
      // A failed ASSERT here returns from Gather, leaving the CrossCheck with only the logs added
      // so far.
      ASSERT_GE(t.size(), 8u) << log.Qsos[i];
      std::string date = "2011-08-20";
      std::string time = t[2];
      // yyyy-mm-dd@HHMM gives the QSO its own date; plain HHMM keeps 2011-08-20.
      if (const std::size_t at = time.find('@'); at != std::string::npos) {
        date = time.substr(0, at);
        time = time.substr(at + 1);
      }
      XcQsoLine line;
      line.Line = log.Lines.empty() ? 10 * (i + 1) : log.Lines[i];
      line.Band = std::stoi(t[0]);
      // The ninth token, such as p2, names the period; substr(1) drops the p.
      line.Period = t.size() > 8 ? std::stoi(t[8].substr(1)) : 1;
      // Minutes on one continuous scale, so 2011-08-20 2359 and 2011-08-21 0002 are 3 apart; the
      // dereference relies on the date and time parsing.
      line.Minute = *QsoMilliseconds(date, time) / 60000;
      line.Mode = t[1];
      // Date, time and mode keep the text as written; only Minute, Band and Period are derived.
      line.Date = date;
      line.Time = time;
      line.Sent[0] = t[3];
      line.Sent[1] = t[4];
      line.Worked = t[5];
      line.Received[0] = t[6];
      line.Received[1] = t[7];
      xc.AddQso(line);
    }
    // Closes the log: every QSO added since the previous FinishLog belongs to it, and logs take
    // indices 0, 1, 2 in this order.
    xc.FinishLog(log.Call);
  }
}

// One QSO's outcome in one line: "class[ dupe][ @LOG.QSO][ (detail)]", LOG and QSO counted from 0
// within the contest and the log.
std::string Describe(const CrossCheck& xc, const std::vector<LogSpec>& logs, std::size_t q) {
  // q counts QSOs over all logs in the order Gather added them.
  std::string text(ClassWord(xc.Class(q)));
  if (xc.Dupe(q)) text += " dupe";
  // Turns the partner's contest-wide index into LOG.QSO by subtracting the QSOs of earlier logs.
  // With logs of 2 and 1 QSOs, partner 2 lies in log 1 and prints as @1.0.
  if (const std::uint32_t other = xc.Other(q); other != CrossCheck::kNoQso) {
    const std::uint32_t log = xc.LogOf(other);
    std::size_t first = 0;
    for (std::uint32_t l = 0; l < log; ++l)
      first += logs[l].Qsos.size();
    text += " @" + std::to_string(log) + "." + std::to_string(other - first);
  }
  if (const std::string detail = xc.Detail(q); !detail.empty()) text += " (" + detail + ")";
  return text;
}

// Every QSO's outcome, log by log.
std::vector<std::vector<std::string>> Outcomes(const std::vector<LogSpec>& logs,
                                               const CrossCheckOptions& options = {}) {
  // A fresh CrossCheck per call, so cases never share logs.
  CrossCheck xc;
  Gather(xc, logs);
  EXPECT_TRUE(xc.Run(options));
  std::vector<std::vector<std::string>> outcomes;
  std::size_t q = 0;
  for (const LogSpec& log : logs) {
    // One row per log, even a log without QSOs, so the expected shape mirrors the logs.
    outcomes.emplace_back();
    for (std::size_t i = 0; i < log.Qsos.size(); ++i)
      outcomes.back().push_back(Describe(xc, logs, q++));
  }
  return outcomes;
}

struct ClassCase {
  std::string Name;
  std::vector<LogSpec> Logs;
  std::vector<std::vector<std::string>> Expected;
  // Left at its defaults unless a case sets the window or mode matching.
  CrossCheckOptions Options = {};
};

void RunCases(const std::vector<ClassCase>& cases) {
  for (const ClassCase& c : cases)
    EXPECT_EQ(Outcomes(c.Logs, c.Options), c.Expected) << c.Name;
}

// Unique and unverified turn on how often a call without a log is named across all logs: once
// gives unique, twice gives unverified, and a dupe counts as a second naming. When the station
// worked has a log lacking the QSO, the QSO is not in log, and W9XYZ, without a log and named
// once, leaves K1BB's line unique.
TEST(CrossCheckClasses, EachClassFromSmallLogs) {
  RunCases(
      {{"both sides agree",
        {{"K1AA", {"40 CW 1200 599 1 K1BB 599 7"}}, {"K1BB", {"40 CW 1201 599 7 K1AA 599 1"}}},
        {{"confirmed @1.0"}, {"confirmed @0.0"}}},
       {"letter case of calls and exchanges is ignored",
        {{"k1aa", {"40 cw 1200 599 ma K1bb 599 ct"}}, {"K1BB", {"40 CW 1200 599 CT k1AA 599 MA"}}},
        {{"confirmed @1.0"}, {"confirmed @0.0"}}},
       {"a received field differs",
        {{"K1AA", {"40 CW 1200 599 1 K1BB 599 031"}}, {"K1BB", {"40 CW 1200 599 013 K1AA 599 1"}}},
        {{"exchange @1.0 (received 599 031, sent 599 013)"}, {"confirmed @0.0"}}},
       {"the first field differs",
        {{"K1AA", {"40 CW 1200 5NN 1 K1BB 579 7"}}, {"K1BB", {"40 CW 1200 599 7 K1AA 5NN 1"}}},
        {{"exchange @1.0 (received 579 7, sent 599 7)"}, {"confirmed @0.0"}}},
       {"the station worked has a log without this QSO",
        {{"K1AA", {"40 CW 1200 599 1 K1BB 599 7"}}, {"K1BB", {"40 CW 1200 599 7 W9XYZ 599 1"}}},
        {{"not in log"}, {"unique"}}},
       {"another band is no match",
        {{"K1AA", {"40 CW 1200 599 1 K1BB 599 7"}}, {"K1BB", {"20 CW 1200 599 7 K1AA 599 1"}}},
        {{"not in log"}, {"not in log"}}},
       {"a log worked itself",
        {{"K1AA", {"40 CW 1200 599 1 k1aa 599 1"}}},
        {{"not in log (own call)"}}},
       {"a call named once and without a log",
        {{"K1AA", {"40 CW 1200 599 1 ZZ9ZZ 599 7"}}},
        {{"unique"}}},
       {"a call named twice and without a log",
        {{"K1AA", {"40 CW 1200 599 1 ZZ9ZZ 599 7"}}, {"K1BB", {"20 CW 1300 599 2 zz9zz 599 9"}}},
        {{"unverified"}, {"unverified"}}},
       {"a dupe of a call named nowhere else names it twice",
        {{"K1AA", {"40 CW 1200 599 1 ZZ9ZZ 599 7", "40 CW 1210 599 2 ZZ9ZZ 599 7"}}},
        {{"unverified", "unverified dupe"}}}});
}

TEST(CrossCheckClasses, ExchangeTextsOfDigitsCompareAsNumbers) {
  // K1AA's received field gets received and K1BB's sent field gets sent; the outcome read is
  // K1AA's.
  const auto outcome = [](const std::string& sent, const std::string& received) {
    return Outcomes({{"K1AA", {"40 CW 1200 599 1 K1BB 599 " + received}},
                     {"K1BB", {"40 CW 1200 599 " + sent + " K1AA 599 1"}}})[0][0];
  };
  // Digits-only texts compare by value, even with more digits than 64 bits hold, as the 26-digit 1
  // shows. Any other character, a letter or a minus sign, makes them compare as text with case
  // ignored, so 013A and 13A differ.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"13", "013", "confirmed @1.0"},
      {"0013", "13", "confirmed @1.0"},
      {"0", "000", "confirmed @1.0"},
      {"100", "0100", "confirmed @1.0"},
      {"00000000000000000000000001", "1", "confirmed @1.0"},
      {"13", "13A", "exchange @1.0 (received 599 13A, sent 599 13)"},
      {"A13", "a13", "confirmed @1.0"},
      {"013A", "13A", "exchange @1.0 (received 599 13A, sent 599 013A)"},
      {"130", "13", "exchange @1.0 (received 599 13, sent 599 130)"},
      {"-13", "-013", "exchange @1.0 (received 599 -013, sent 599 -13)"},
  };
  for (const auto& [sent, received, expected] : cases)
    EXPECT_EQ(outcome(sent, received), expected) << sent << " / " << received;
}

// PH, SSB, USB and LSB are one mode, RY and RTTY another, and DG, DATA and DIG a third, all
// regardless of case; with MatchMode off, even unlike modes match.
TEST(CrossCheckClasses, ModesAndTheirSpellings) {
  const auto outcome = [](const std::string& modeA, const std::string& modeB, bool matchMode) {
    CrossCheckOptions options;
    options.MatchMode = matchMode;
    return Outcomes({{"K1AA", {"40 " + modeA + " 1200 59 1 K1BB 59 7"}},
                     {"K1BB", {"40 " + modeB + " 1200 59 7 K1AA 59 1"}}},
                    options)[0][0];
  };
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{{"PH", "SSB"},
                                                                             {"usb", "LSB"},
                                                                             {"Ph", "ssb"},
                                                                             {"RY", "RTTY"},
                                                                             {"DG", "DATA"},
                                                                             {"DIG", "dg"},
                                                                             {"CW", "cw"},
                                                                             {"FM", "fm"}}) {
    EXPECT_EQ(outcome(a, b, true), "confirmed @1.0") << a << " " << b;
  }
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"CW", "PH"}, {"RY", "DG"}, {"FM", "PH"}, {"SSB", "RTTY"}}) {
    EXPECT_EQ(outcome(a, b, true), "not in log") << a << " " << b;
    EXPECT_EQ(outcome(a, b, false), "confirmed @1.0") << a << " " << b << ", mode not matched";
  }
}

// The window is inclusive: QSOs exactly window minutes apart match, one minute more does not, in
// either order. 2358 on one day and 0001 the next are 3 minutes apart, so a window of 2 fails.
TEST(CrossCheckWindow, ExactlyTheWindowApartMatches) {
  const auto outcome = [](const std::string& timeA, const std::string& timeB, int window) {
    CrossCheckOptions options;
    options.WindowMinutes = window;
    return Outcomes({{"K1AA", {"40 CW " + timeA + " 599 1 K1BB 599 7"}},
                     {"K1BB", {"40 CW " + timeB + " 599 7 K1AA 599 1"}}},
                    options)[0][0];
  };
  const std::vector<std::tuple<std::string, std::string, int, bool>> cases = {
      {"1200", "1205", 5, true},
      {"1205", "1200", 5, true},
      {"1200", "1206", 5, false},
      {"1206", "1200", 5, false},
      {"1200", "1201", 1, true},
      {"1200", "1202", 1, false},
      {"1200", "1300", 60, true},
      {"1200", "1301", 60, false},
      // Across midnight the minutes count on.
      {"2011-08-20@2359", "2011-08-21@0002", 5, true},
      {"2011-08-21@0002", "2011-08-20@2359", 3, true},
      {"2011-08-20@2358", "2011-08-21@0001", 2, false},
      // The same clock time on another day is a day apart.
      {"2011-08-20@1200", "2011-08-21@1200", 60, false},
      // Across the end of a month and of a year.
      {"2011-08-31@2358", "2011-09-01@0001", 5, true},
      {"2011-12-31@2359", "2012-01-01@0000", 1, true},
  };
  for (const auto& [a, b, window, matches] : cases) {
    EXPECT_EQ(outcome(a, b, window), matches ? "confirmed @1.0" : "not in log")
        << a << " " << b << " window " << window;
  }
}

// Pairs within the window are taken by smallest time apart, then A's earlier line, then B's
// earlier line, each QSO once. In the sum case A has 1200 and 1203 and B has 1202 and 1205: 1203
// with 1202, 1 minute apart, is taken first, leaving 1200 with 1205 at 5, a total of 6 where the
// other pairing totals 4. A later QSO in time with the same call, band and mode is a dupe even
// when it is the one paired.
TEST(CrossCheckTies, PairsAreTakenClosestInTimeFirst) {
  // In the case of two QSOs of B, the closer one at 1202 sent 8 where A received 7, so A's QSO is
  // paired and still exchange.
  RunCases({
      {"the closer of two QSOs of A is paired",
       {{"K1AA", {"40 CW 1200 599 1 K1BB 599 7", "40 CW 1204 599 2 K1BB 599 7"}},
        {"K1BB", {"40 CW 1203 599 7 K1AA 599 2"}}},
       {{"not in log", "confirmed dupe @1.0"}, {"confirmed @0.1"}}},
      {"the closer of two QSOs of B is paired",
       {{"K1AA", {"40 CW 1203 599 1 K1BB 599 7"}},
        {"K1BB", {"40 CW 1200 599 7 K1AA 599 1", "40 CW 1202 599 8 K1AA 599 1"}}},
       {{"exchange @1.1 (received 599 7, sent 599 8)"}, {"not in log", "confirmed dupe @0.0"}}},
      {"equally far: A's earlier line, not its earlier time",
       {{"K1AA", {"40 CW 1204 599 1 K1BB 599 7", "40 CW 1200 599 2 K1BB 599 7"}},
        {"K1BB", {"40 CW 1202 599 7 K1AA 599 1"}}},
       {{"confirmed dupe @1.0", "not in log"}, {"confirmed @0.0"}}},
      {"equally far, A's line given: B's earlier line",
       {{"K1AA", {"40 CW 1202 599 1 K1BB 599 7"}},
        {"K1BB", {"40 CW 1204 599 7 K1AA 599 1", "40 CW 1200 599 8 K1AA 599 1"}}},
       {{"confirmed @1.0"}, {"confirmed dupe @0.0", "not in log"}}},
      {"equally far at the same minute: B's earlier line",
       {{"K1AA", {"40 CW 1200 599 1 K1BB 599 7"}},
        {"K1BB", {"40 CW 1200 599 8 K1AA 599 1", "40 CW 1200 599 7 K1AA 599 1"}}},
       {{"exchange @1.0 (received 599 7, sent 599 8)"}, {"confirmed @0.0", "not in log dupe"}}},
      {"closest first, not the smallest sum of times apart",
       {{"K1AA", {"40 CW 1200 599 1 K1BB 599 7", "40 CW 1203 599 2 K1BB 599 7"}},
        {"K1BB", {"40 CW 1202 599 7 K1AA 599 2", "40 CW 1205 599 7 K1AA 599 1"}}},
       {{"confirmed @1.1", "confirmed dupe @1.0"}, {"confirmed @0.1", "confirmed dupe @0.0"}}},
      {"the pair at one minute does not block a later match",
       {{"K1AA", {"40 CW 1200 599 1 K1BB 599 7", "40 CW 1203 599 2 K1BB 599 7"}},
        {"K1BB", {"40 CW 1201 599 7 K1AA 599 1", "40 CW 1205 599 7 K1AA 599 2"}}},
       {{"confirmed @1.0", "confirmed dupe @1.1"}, {"confirmed @0.0", "confirmed dupe @0.1"}}},
      {"one to one: the third QSO stays unpaired",
       {{"K1AA",
         {"40 CW 1200 599 1 K1BB 599 7", "40 CW 1201 599 2 K1BB 599 7",
          "40 CW 1202 599 3 K1BB 599 7"}},
        {"K1BB", {"40 CW 1201 599 7 K1AA 599 2", "40 CW 1202 599 7 K1AA 599 3"}}},
       {{"not in log", "confirmed dupe @1.0", "confirmed dupe @1.1"},
        {"confirmed @0.1", "confirmed dupe @0.2"}}},
      {"bands and modes are paired apart",
       {{"K1AA",
         {"40 CW 1200 599 1 K1BB 599 7", "20 CW 1201 599 2 K1BB 599 8",
          "40 PH 1202 59 3 K1BB 59 9"}},
        {"K1BB",
         {"40 SSB 1202 59 9 K1AA 59 3", "40 CW 1201 599 7 K1AA 599 1",
          "20 CW 1203 599 8 K1AA 599 2"}}},
       {{"confirmed @1.1", "confirmed @1.2", "confirmed @1.0"},
        {"confirmed @0.2", "confirmed @0.0", "confirmed @0.1"}}},
  });
}

// A's CW QSO at 1200 is 1 minute from B's PH QSO at 1201 and A's PH QSO at 1203 is 2 away, so with
// modes unmatched the CW one wins. A's two lines differ in mode, so neither is a dupe.
TEST(CrossCheckTies, WithModeUnmatchedTheClosestAcrossModesIsPaired) {
  CrossCheckOptions options;
  options.MatchMode = false;
  RunCases({{"",
             {{"K1AA", {"40 CW 1200 599 1 K1BB 59 7", "40 PH 1203 59 2 K1BB 59 7"}},
              {"K1BB", {"40 PH 1201 59 7 K1AA 599 1"}}},
             {{"confirmed @1.0", "not in log"}, {"confirmed @0.0"}},
             options}});
}

// The matching rule written out plainly: every pair within the window on the same band and mode,
// taken closest first, then by A's line, then by B's line, each QSO at most once.
std::vector<int> GreedyPartners(const std::vector<std::tuple<int, int, int>>& a,
                                const std::vector<std::tuple<int, int, int>>& b, int window) {
  // Tuples sort by time apart, then A's index, then B's index, which is the tie order, since
  // Gather numbers lines upward with the index.
  std::vector<std::tuple<int, int, int>> pairs;  // apart, index in a, index in b
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) {
      const auto& [bandA, modeA, minuteA] = a[i];
      const auto& [bandB, modeB, minuteB] = b[j];
      if (bandA == bandB && modeA == modeB && std::abs(minuteA - minuteB) <= window) {
        pairs.emplace_back(std::abs(minuteA - minuteB), static_cast<int>(i), static_cast<int>(j));
      }
    }
  std::sort(pairs.begin(), pairs.end());
  // partner[i] is the index in b paired with a[i], or -1.
  std::vector<int> partner(a.size(), -1);
  std::vector<bool> taken(b.size(), false);
  // Skips any pair whose A or B QSO is already taken.
  for (const auto& [apart, i, j] : pairs) {
    if (partner[i] >= 0 || taken[j]) continue;
    partner[i] = j;
    taken[j] = true;
  }
  return partner;
}

TEST(CrossCheckTies, MatchingAgreesWithThePlainRuleForFewAndManyQsos) {
  // A fixed seed, so each round is the same on every run.
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    // Up to 40 QSOs a side, crowded into a few minutes, bands and modes, so that ties abound.
    const std::size_t na = 1 + random() % (round % 4 == 0 ? 40 : 12);
    const std::size_t nb = 1 + random() % (round % 4 == 0 ? 40 : 12);
    // A window of 1 to 6 minutes.
    const int window = 1 + static_cast<int>(random() % 6);
    const auto draw = [&random](std::size_t n) {
      std::vector<std::tuple<int, int, int>> qsos;
      for (std::size_t i = 0; i < n; ++i)
        qsos.emplace_back(random() % 2, random() % 2, 600 + random() % 15);
      return qsos;
    };
    const auto a = draw(na);
    const auto b = draw(nb);
    // Every exchange is 599 1 on both sides, so only the pairing decides the outcome.
    const auto text = [](const std::tuple<int, int, int>& q, const std::string& worked) {
      const auto& [band, mode, minute] = q;
      char time[24];
      std::snprintf(time, sizeof time, "%02d%02d", minute / 60, minute % 60);
      return std::string(band ? "40 " : "20 ") + (mode ? "CW " : "PH ") + time + " 599 1 " +
             worked + " 599 1";
    };
    std::vector<LogSpec> logs = {{"K1AA", {}}, {"K1BB", {}}};
    for (const auto& q : a)
      logs[0].Qsos.push_back(text(q, "K1BB"));
    for (const auto& q : b)
      logs[1].Qsos.push_back(text(q, "K1AA"));
    CrossCheck xc;
    Gather(xc, logs);
    CrossCheckOptions options;
    options.WindowMinutes = window;
    ASSERT_TRUE(xc.Run(options));
    const std::vector<int> expected = GreedyPartners(a, b, window);
    for (std::size_t i = 0; i < na; ++i) {
      const std::uint32_t other = xc.Other(i);
      // B's QSOs follow A's na QSOs in the CrossCheck, so other - na is the index within b.
      ASSERT_EQ(other == CrossCheck::kNoQso ? -1 : static_cast<int>(other - na), expected[i])
          << "round " << round << ", QSO " << i;
    }
  }
}

// A QSO without a match is busted when its worked call is at most two edits from a station C whose
// log holds an unpaired QSO with A on the same band and mode within the window; the detail names
// C's call. W1BBX is two edits from K1BB, a substitution and a deletion, while W1BCX needs a
// third.
TEST(CrossCheckBusted, ACallTwoEditsFromAStationThatLoggedTheQso) {
  RunCases({
      {"the called station has no log",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7"}}, {"K1BB", {"40 CW 1201 599 7 K1AA 599 1"}}},
       {{"busted call @1.0 (correct call K1BB)"}, {"confirmed @0.0"}}},
      {"the called station has a log without the QSO",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7"}},
        {"K1BB", {"40 CW 1201 599 7 K1AA 599 1"}},
        {"K1BC", {"20 CW 1300 599 1 K1BB 599 8"}}},
       {{"busted call @1.0 (correct call K1BB)"},
        {
            "confirmed @0.0",
        },
        {"not in log"}}},
      {"C's own class looks at the exchange",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7"}}, {"K1BB", {"40 CW 1201 599 7 K1AA 599 2"}}},
       {{"busted call @1.0 (correct call K1BB)"}, {"exchange @0.0 (received 599 2, sent 599 1)"}}},
      {"a swap of neighbours is one edit",
       {{"K1AA", {"40 CW 1200 599 1 K1BA 599 7"}}, {"K1AB", {"40 CW 1200 599 7 K1AA 599 1"}}},
       {{"busted call @1.0 (correct call K1AB)"}, {"confirmed @0.0"}}},
      {"two edits",
       {{"K1AA", {"40 CW 1200 599 1 W1BBX 599 7"}}, {"K1BB", {"40 CW 1200 599 7 K1AA 599 1"}}},
       {{"busted call @1.0 (correct call K1BB)"}, {"confirmed @0.0"}}},
      {"three edits are too far",
       {{"K1AA", {"40 CW 1200 599 1 W1BCX 599 7"}}, {"K1BB", {"40 CW 1200 599 7 K1AA 599 1"}}},
       {{"unique"}, {"not in log"}}},
      {"C's QSO on another band",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7"}}, {"K1BB", {"20 CW 1200 599 7 K1AA 599 1"}}},
       {{"unique"}, {"not in log"}}},
      {"C's QSO in another mode",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7"}}, {"K1BB", {"40 PH 1200 59 7 K1AA 59 1"}}},
       {{"unique"}, {"not in log"}}},
      {"C's QSO outside the window",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7"}}, {"K1BB", {"40 CW 1206 599 7 K1AA 599 1"}}},
       {{"unique"}, {"not in log"}}},
      {"C's QSO already paired with A's",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7", "40 CW 1201 599 2 K1BB 599 7"}},
        {"K1BB", {"40 CW 1201 599 7 K1AA 599 2"}}},
       {{"unique", "confirmed @1.0"}, {"confirmed @0.1"}}},
      {"a matched QSO is never busted",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7"}},
        {"K1BB", {"40 CW 1200 599 7 K1AA 599 1"}},
        {"K1BC", {"40 CW 1200 599 7 K1AA 599 1"}}},
       {{"confirmed @2.0"}, {"not in log"}, {"confirmed @0.0"}}},
      {"a log whose call is busted by its own log's QSO: C is never A",
       {{"K1AA", {"40 CW 1200 599 1 K1AB 599 7", "40 CW 1200 599 1 K1AA 599 7"}}},
       {{"unique", "not in log (own call)"}}},
  });
}

// Among candidates the order is time apart, then edits, then C's call upper-cased in byte order,
// then A's line, then C's line. In the edits case both of A's QSOs are 1 minute from K1BB's, and
// K1BBX at one edit beats K1BBXY at two; upper-cased, k1bb sorts as K1BB, before K1BC. K2BCX wins
// the time case at 1 minute, though K1BB at 3 minutes is fewer edits away.
TEST(CrossCheckTies, BustedCandidatesAreTakenInOneOrder) {
  RunCases({
      {"smaller time difference first",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7", "40 CW 1202 599 2 K1BD 599 7"}},
        {"K1BB", {"40 CW 1203 599 7 K1AA 599 2"}}},
       {{"unique", "busted call @1.0 (correct call K1BB)"}, {"confirmed @0.1"}}},
      {"then fewer edits",
       {{"K1AA", {"40 CW 1200 599 1 K1BBXY 599 7", "40 CW 1202 599 2 K1BBX 599 7"}},
        {"K1BB", {"40 CW 1201 599 7 K1AA 599 2"}}},
       {{"unique", "busted call @1.0 (correct call K1BB)"}, {"confirmed @0.1"}}},
      {"then C's call in byte order, upper-cased",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7"}},
        {"k1bd", {"40 CW 1201 599 7 K1AA 599 1"}},
        {"K1BB", {"40 CW 1201 599 7 K1AA 599 1"}}},
       {{"busted call @2.0 (correct call K1BB)"}, {"not in log"}, {"confirmed @0.0"}}},
      {"upper-cased: k1bb comes before K1BC",
       {{"K1AA", {"40 CW 1200 599 1 K1BD 599 7"}},
        {"K1BC", {"40 CW 1201 599 7 K1AA 599 1"}},
        {"k1bb", {"40 CW 1201 599 7 K1AA 599 1"}}},
       {{"busted call @2.0 (correct call k1bb)"}, {"not in log"}, {"confirmed @0.0"}}},
      {"then A's line",
       {{"K1AA", {"40 CW 1202 599 1 K1BC 599 7", "40 CW 1200 599 2 K1BD 599 7"}},
        {"K1BB", {"40 CW 1201 599 7 K1AA 599 1"}}},
       {{"busted call @1.0 (correct call K1BB)", "unique"}, {"confirmed @0.0"}}},
      {"then C's line",
       {{"K1AA", {"40 CW 1201 599 1 K1BC 599 7"}},
        {"K1BB", {"40 CW 1202 599 7 K1AA 599 1", "40 CW 1200 599 8 K1AA 599 1"}}},
       {{"busted call @1.0 (correct call K1BB)"}, {"confirmed dupe @0.0", "not in log"}}},
      {"time difference before edits and before the call",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7"}},
        {"K1BB", {"40 CW 1203 599 7 K1AA 599 1"}},
        {"K2BCX", {"40 CW 1201 599 7 K1AA 599 1"}}},
       {{"busted call @2.0 (correct call K2BCX)"}, {"not in log"}, {"confirmed @0.0"}}},
      {"each QSO in one pair: a QSO of C taken as busted is not taken again",
       {{"K1AA", {"40 CW 1200 599 1 K1BC 599 7", "40 CW 1200 599 2 K1BD 599 7"}},
        {"K1BB", {"40 CW 1200 599 7 K1AA 599 1"}}},
       {{"busted call @1.0 (correct call K1BB)", "unique"}, {"confirmed @0.0"}}},
  });
}

// Log 1 has no call and log 2's call, trimmed and compared regardless of case, repeats K1AA, so
// their QSOs are not checked while the first K1AA log is. LogCall keeps the trimmed text in its
// own case. The 2 QSOs of log 0 and the 1 of log 3 make 3 checked, with 2 not checked.
TEST(CrossCheckLogs, WithoutOrWithARepeatedCallSign) {
  const std::vector<LogSpec> logs = {
      {"K1AA", {"40 CW 1200 599 1 K1BB 599 7", "40 CW 1210 599 2 K1CC 599 4"}},
      {"", {"40 CW 1210 599 4 K1AA 599 2"}},
      {"  k1aa ", {"40 CW 1201 599 9 K1BB 599 7"}},
      {"K1BB", {"40 CW 1201 599 7 K1AA 599 1"}},
  };
  EXPECT_EQ(
      Outcomes(logs),
      (std::vector<std::vector<std::string>>{
          {"confirmed @3.0", "unique"}, {"not checked"}, {"not checked"}, {"confirmed @0.0"}}));

  CrossCheck xc;
  Gather(xc, logs);
  ASSERT_TRUE(xc.Run({}));
  EXPECT_EQ(xc.LogCall(1), "");
  EXPECT_EQ(xc.LogCall(2), "k1aa");
  EXPECT_EQ(xc.LogCounts(1).NotChecked, 1u);
  EXPECT_EQ(xc.LogCounts(2).NotChecked, 1u);
  EXPECT_EQ(xc.LogCounts(2).Checked, 0u);
  EXPECT_EQ(xc.Totals().Checked, 3u);
  EXPECT_EQ(xc.Totals().NotChecked, 2u);
}

// K1BB's log exists though it holds no QSOs, so A's QSO is not in log rather than unique.
TEST(CrossCheckLogs, AStationWithoutQsosStillHasALog) {
  RunCases({{"", {{"K1AA", {"40 CW 1200 599 1 K1BB 599 7"}}, {"K1BB", {}}}, {{"not in log"}, {}}}});
}

// A QSO is a dupe when an earlier QSO in time in the same log has the same call, band, mode and
// period, with call case ignored; at equal times the later line is the dupe. The p2 line shares
// everything but the period, so it stands alone.
TEST(CrossCheckDupes, AnEarlierQsoWithTheSameCallBandModeAndPeriod) {
  RunCases({
      {"the later in time is the dupe, whatever the lines",
       {{"K1AA", {"40 CW 1210 599 1 ZZ1A 599 7", "40 CW 1200 599 2 zz1a 599 7"}}},
       {{"unverified dupe", "unverified"}}},
      {"at the same time the later line",
       {{"K1AA", {"40 CW 1200 599 1 ZZ1A 599 7", "40 CW 1200 599 2 ZZ1A 599 7"}}},
       {{"unverified", "unverified dupe"}}},
      {"another band, mode or period is no dupe",
       {{"K1AA",
         {"40 CW 1200 599 1 ZZ1A 599 7", "20 CW 1201 599 2 ZZ1A 599 7", "40 PH 1202 59 3 ZZ1A 59 7",
          "40 CW 2011-08-20@2000 599 4 ZZ1A 599 7 p2"}}},
       {{"unverified", "unverified", "unverified", "unverified"}}},
      {"phone spellings are one mode",
       {{"K1AA",
         {"40 PH 1200 59 1 ZZ1A 59 7", "40 SSB 1230 59 2 ZZ1A 59 7",
          "40 usb 1300 59 3 ZZ1A 59 7"}}},
       {{"unverified", "unverified dupe", "unverified dupe"}}},
      {"dupes are matched like any QSO",
       {{"K1AA", {"40 CW 1200 599 1 K1BB 599 7", "40 CW 1230 599 2 K1BB 599 8"}},
        {"K1BB", {"40 CW 1200 599 7 K1AA 599 1", "40 CW 1231 599 8 K1AA 599 2"}}},
       {{"confirmed @1.0", "confirmed dupe @1.1"}, {"confirmed @0.0", "confirmed dupe @0.1"}}},
      {"own-call lines are dupes of each other",
       {{"K1AA", {"40 CW 1200 599 1 K1AA 599 7", "40 CW 1230 599 2 K1AA 599 8"}}},
       {{"not in log (own call)", "not in log dupe (own call)"}}},
  });
  // Mode counts for a dupe even when it does not for a match.
  CrossCheckOptions options;
  options.MatchMode = false;
  RunCases({{"mode not matched",
             {{"K1AA", {"40 CW 1200 599 1 ZZ1A 599 7", "40 PH 1202 59 3 ZZ1A 59 7"}}},
             {{"unverified", "unverified"}},
             options}});
}

// In log 0 the first line confirms with K1BB. The second, sending 2 and receiving 9, finds no
// partner left in K1BB's log and is a dupe of the first. The third is the own call, ZZ1A is
// unique, and K1BC on 20 m is busted to K1BB. K1BB has two confirmed, the 20 m one included, and
// ZZ2B named twice is unverified with one dupe. The third log has no call, which gives the one not
// checked and keeps it out of Checked.
TEST(CrossCheckCounts, PerLogAndForTheRun) {
  const std::vector<LogSpec> logs = {
      {"K1AA",
       {"40 CW 1200 599 1 K1BB 599 7", "40 CW 1201 599 2 K1BB 599 9", "40 CW 1202 599 3 K1AA 599 3",
        "40 CW 1203 599 4 ZZ1A 599 1", "20 CW 1204 599 5 K1BC 599 8"}},
      {"K1BB",
       {"40 CW 1200 599 7 K1AA 599 1", "20 CW 1204 599 8 K1AA 599 5", "40 CW 1230 599 9 ZZ2B 599 1",
        "40 CW 1231 599 10 ZZ2B 599 1"}},
      {"", {"40 CW 1200 599 7 K1AA 599 1"}},
  };
  CrossCheck xc;
  Gather(xc, logs);
  ASSERT_TRUE(xc.Run({}));
  const XcCounts& a = xc.LogCounts(0);
  EXPECT_EQ(std::vector<std::size_t>({a.Checked, a.Confirmed, a.Exchange, a.NotInLog, a.BustedCall,
                                      a.Unique, a.Unverified, a.Dupes, a.NotChecked}),
            std::vector<std::size_t>({5, 1, 0, 2, 1, 1, 0, 1, 0}));
  const XcCounts& b = xc.LogCounts(1);
  EXPECT_EQ(std::vector<std::size_t>({b.Checked, b.Confirmed, b.Exchange, b.NotInLog, b.BustedCall,
                                      b.Unique, b.Unverified, b.Dupes, b.NotChecked}),
            std::vector<std::size_t>({4, 2, 0, 0, 0, 0, 2, 1, 0}));
  const XcCounts& t = xc.Totals();
  EXPECT_EQ(std::vector<std::size_t>({t.Checked, t.Confirmed, t.Exchange, t.NotInLog, t.BustedCall,
                                      t.Unique, t.Unverified, t.Dupes, t.NotChecked}),
            std::vector<std::size_t>({9, 3, 0, 2, 1, 1, 2, 2, 1}));
}

// Line, band, date, time, mode and worked call read back exactly as given, lower case included.
TEST(CrossCheckRecords, KeepTheTextsAsTheLogWroteThem) {
  const std::vector<LogSpec> logs = {
      {"K1AA", {"40 cw 2011-08-21@0930 599 1 k1bb 599 7"}, {123456}}};
  CrossCheck xc;
  Gather(xc, logs);
  ASSERT_TRUE(xc.Run({}));
  EXPECT_EQ(xc.LogOf(0), 0u);
  EXPECT_EQ(xc.Line(0), 123456u);
  EXPECT_EQ(xc.Band(0), 40);
  EXPECT_EQ(xc.Date(0), "2011-08-21");
  EXPECT_EQ(xc.Time(0), "0930");
  EXPECT_EQ(xc.Mode(0), "cw");
  EXPECT_EQ(xc.Worked(0), "k1bb");
}

// 2011-8-21 and 2011-08-21 name the same day, so K1AA's first QSO pairs with K1BB's though its
// date text differs, while each record reads back its own spelling. Index 4 is K1BB's QSO, after
// K1AA's four.
TEST(CrossCheckRecords, DatesAndTimesWrittenOtherwiseAreKeptAsWritten) {
  const std::vector<LogSpec> logs = {
      {"K1AA",
       {"40 CW 2011-8-21@0930 599 1 K1BB 599 7", "40 cw 2011-08-21@0930 599 2 ZZ1A 599 7",
        "40 PH 2011-8-21@0930 59 3 ZZ2B 59 7", "40 CW 2011-08-21@0931 599 4 ZZ3C 599 7"}},
      {"K1BB", {"40 CW 2011-08-21@0930 599 7 K1AA 599 1"}}};
  CrossCheck xc;
  Gather(xc, logs);
  ASSERT_TRUE(xc.Run({}));
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {"2011-8-21", "0930", "CW"},
      {"2011-08-21", "0930", "cw"},
      {"2011-8-21", "0930", "PH"},
      {"2011-08-21", "0931", "CW"},
      {"2011-08-21", "0930", "CW"}};
  for (std::size_t q = 0; q < expected.size(); ++q) {
    EXPECT_EQ(std::make_tuple(xc.Date(q), xc.Time(q), std::string(xc.Mode(q))), expected[q]) << q;
  }
  // Written otherwise, the same moment still matches.
  EXPECT_EQ(xc.Class(0), XcClass::kConfirmed);
}

TEST(CrossCheckRecords, BandsAndLongLineNumbers) {
  CrossCheck xc;
  // Only Band, Line and Worked are set; the rest keep XcQsoLine's defaults, and each band number
  // reads back unchanged.
  for (const int band : {160, 80, 40, 20, 15, 10}) {
    XcQsoLine line;
    line.Band = band;
    line.Line = 5000000000ull;
    line.Worked = "ZZ1A";
    xc.AddQso(line);
  }
  xc.FinishLog("K1AA");
  for (std::size_t q = 0; q < 6; ++q)
    EXPECT_EQ(xc.Band(q), std::vector<int>({160, 80, 40, 20, 15, 10})[q]);
  // A line number past what 32 bits hold is kept at the largest they hold.
  EXPECT_EQ(xc.Line(0), 0xFFFFFFFFull);
}

TEST(CrossCheckStop, AStopRequestEndsTheStep) {
  CrossCheck xc;
  Gather(xc,
         {{"K1AA", {"40 CW 1200 599 1 K1BB 599 7"}}, {"K1BB", {"40 CW 1200 599 7 K1AA 599 1"}}});
  int asked = 0;
  // The callback counts its calls and asks to stop on the first, so Run returns false after asking
  // at least once.
  EXPECT_FALSE(xc.Run({}, [&asked]() { return ++asked >= 1; }));
  EXPECT_GE(asked, 1);
  // Asked again and left to finish, it classes every QSO.
  EXPECT_TRUE(xc.Run({}, []() { return false; }));
  EXPECT_EQ(xc.Class(0), XcClass::kConfirmed);
}

// Both stations of a pair compute one minute from the smaller and larger index, so each QSO and
// its partner fall at the same time; for stations 0 and 1 that is 0*7 + 1*13, minute 13 or 0013.
// Each station sends its own index and logs the other's, so the exchanges agree. Every tenth
// station leaves out the next one, so 30 QSOs of stations 1, 11, 21 ... find no partner and the
// other 89,640 of 89,670 are confirmed.
TEST(CrossCheckScale, ManyStationsWorkingEachOther) {
  // 300 stations, each working each other station once on 40 m at a minute of its own; every
  // tenth station's log leaves one QSO out.
  constexpr int kStations = 300;
  const auto call = [](int s) { return "S" + std::to_string(s) + "X"; };
  std::vector<LogSpec> logs(kStations);
  int expectedNotInLog = 0;
  for (int s = 0; s < kStations; ++s) {
    logs[s].Call = call(s);
    for (int t = 0; t < kStations; ++t) {
      if (t == s || (s % 10 == 0 && t == (s + 1) % kStations)) continue;
      const int minute = (std::min(s, t) * 7 + std::max(s, t) * 13) % 1440;
      char time[24];
      std::snprintf(time, sizeof time, "%02d%02d", minute / 60, minute % 60);
      logs[s].Qsos.push_back("40 CW " + std::string(time) + " 599 " + std::to_string(s) + " " +
                             call(t) + " 599 " + std::to_string(t));
    }
    if (s % 10 == 0) ++expectedNotInLog;
  }
  CrossCheck xc;
  Gather(xc, logs);
  ASSERT_TRUE(xc.Run({}));
  EXPECT_EQ(xc.Totals().NotInLog, static_cast<std::size_t>(expectedNotInLog));
  EXPECT_EQ(xc.Totals().Confirmed, xc.QsoCount() - expectedNotInLog);
  EXPECT_EQ(xc.Totals().Dupes, 0u);
}

// Every text reachable from a with at most two edits of the four kinds, in any sequence.
std::set<std::string> WithinTwo(const std::string& a, const std::string& alphabet) {
  // Works breadth-first over two rounds: only texts first reached in a round are expanded in the
  // next, and reached holds every text seen, a itself included.
  std::set<std::string> reached = {a};
  std::vector<std::string> frontier = {a};
  for (int step = 0; step < 2; ++step) {
    std::vector<std::string> next;
    const auto add = [&](const std::string& s) {
      if (reached.insert(s).second) next.push_back(s);
    };
    for (const std::string& s : frontier) {
      // At each position it tries insertion of any letter (also after the last, hence i <= size),
      // deletion, substitution and, where a next letter exists, a swap of neighbours.
      for (std::size_t i = 0; i <= s.size(); ++i) {
        for (const char c : alphabet)
          add(s.substr(0, i) + c + s.substr(i));
        if (i < s.size()) {
          add(s.substr(0, i) + s.substr(i + 1));
          for (const char c : alphabet)
            add(s.substr(0, i) + c + s.substr(i + 1));
        }
        if (i + 1 < s.size()) {
          std::string swapped = s;
          std::swap(swapped[i], swapped[i + 1]);
          add(swapped);
        }
      }
    }
    frontier = std::move(next);
  }
  return reached;
}

// Every result above two is reported as 3, as K1XYZ, K1 and the case-changed k1abc show. CA to ABC
// is 2, a swap to AC and then an insertion between the swapped letters. Each pair is checked both
// ways.
TEST(EditDistanceWithin2, EdgesOfTheDistance) {
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"K1ABC", "K1ABC", 0},
      {"K1ABC", "K1ABD", 1},
      {"K1ABC", "K1AB", 1},
      {"K1ABC", "K1ABCD", 1},
      {"K1ABC", "K1BAC", 1},
      {"K1ABC", "1KABC", 1},
      {"K1ABC", "K1AXY", 2},
      {"K1ABC", "K1A", 2},
      {"K1ABC", "K1ABCDE", 2},
      {"K1ABC", "1KBAC", 2},
      {"CA", "ABC", 2},
      {"K1ABC", "K1XYZ", 3},
      {"K1ABC", "K1", 3},
      {"K1ABC", "W9XYZ", 3},
      {"", "AB", 2},
      {"", "ABC", 3},
      {"AB", "BA", 1},
      {"ABCD", "BADC", 2},
      {"K1ABC", "k1abc", 3},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456798", 1},
  };
  for (const auto& [a, b, distance] : cases) {
    EXPECT_EQ(EditDistanceWithin2(a, b), distance) << a << " " << b;
    EXPECT_EQ(EditDistanceWithin2(b, a), distance) << b << " " << a;
  }
}

TEST(EditDistanceWithin2, AgreesWithEveryTextTwoEditsAway) {
  std::mt19937 random(17);
  const std::string alphabet = "ABC";
  const auto randomText = [&](std::size_t maxSize) {
    // Length 0 to maxSize, each letter drawn from the alphabet.
    std::string s(random() % (maxSize + 1), 'A');
    for (char& c : s)
      c = alphabet[random() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 60; ++round) {
    const std::string a = randomText(5);
    const std::set<std::string> one = WithinTwo(a, alphabet);
    // Every text of up to 7 letters over the alphabet.
    std::vector<std::string> all = {""};
    // An index loop, because push_back during the loop may reallocate; the list grows shortest
    // texts first.
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].size() < 7)
        for (const char c : alphabet)
          all.push_back(all[i] + c);
    for (const std::string& b : all) {
      const bool near = one.count(b) > 0;
      ASSERT_EQ(EditDistanceWithin2(a, b) <= 2, near) << a << " " << b;
    }
  }
}

TEST(TextPool, EachTextOnceWithItsFold) {
  TextPool pool;
  // Intern gives equal bytes one id and different case different ids. Folded maps each id to the
  // id of its upper-cased text, and Find returns kNone for a text never interned.
  const TextPool::Id a = pool.Intern("k1abc");
  const TextPool::Id b = pool.Intern("K1ABC");
  const TextPool::Id c = pool.Intern("K1abc");
  EXPECT_EQ(pool.Intern("k1abc"), a);
  EXPECT_NE(a, b);
  EXPECT_EQ(pool.Folded(a), b);
  EXPECT_EQ(pool.Folded(b), b);
  EXPECT_EQ(pool.Folded(c), b);
  EXPECT_EQ(pool.Text(a), "k1abc");
  EXPECT_EQ(pool.Find("K1ABC"), b);
  EXPECT_EQ(pool.Find("W1ABC"), TextPool::kNone);
  // Texts are kept by length, so an empty string and an empty string_view share one id and an
  // embedded NUL survives.
  EXPECT_EQ(pool.Intern(""), pool.Intern(std::string_view()));
  EXPECT_EQ(pool.Text(pool.Intern(std::string("a\0b", 3))), std::string_view("a\0b", 3));

  // Through many growths every text keeps its id.
  std::vector<TextPool::Id> ids;
  // Interns 100000 more texts, then samples every 997th, showing that ids and texts survive the
  // pool's growth.
  for (int i = 0; i < 100000; ++i)
    ids.push_back(pool.Intern("T" + std::to_string(i)));
  for (int i = 0; i < 100000; i += 997) {
    EXPECT_EQ(pool.Find("T" + std::to_string(i)), ids[i]);
    EXPECT_EQ(pool.Text(ids[i]), "T" + std::to_string(i));
  }

  // A pool built with false does not fold: Folded returns the id itself, and a Count of 1 shows no
  // upper-cased copy was added.
  TextPool plain(false);
  const TextPool::Id lower = plain.Intern("cw");
  EXPECT_EQ(plain.Folded(lower), lower);
  EXPECT_EQ(plain.Count(), 1u);
}

}  // namespace
}  // namespace harvane
