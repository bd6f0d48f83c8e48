// SPDX-License-Identifier: GPL-3.0-or-later
// The cross-check: every QSO of every log held against the log of the station it names.
//
// It takes compact QSO records, gathered in the run's order, and gives each QSO a class, a dupe
// flag, a detail and the QSO it was paired with. It knows nothing of files or fronts: the run hands
// it the lines it placed in a processed period, and the report is written from what it returns.
//
// Memory: 32 bytes per QSO for its record while gathering; while checking, 1 + 4 bytes of results
// and 8 bytes of grouping more (45 in all), besides the texts, each kept once. Time: n log n in
// the QSOs. Up to 2^29 logs, 2^29 distinct dates and times, and 2^32 - 1 QSOs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text_pool.h"

namespace harvane {

// The class of a QSO, in the order the rules try them.
enum class XcClass : std::uint8_t {
  kNotChecked = 0,  // its log has no call sign, or one that an earlier log has
  kConfirmed,
  kExchange,
  kNotInLog,
  kBustedCall,
  kUnique,
  kUnverified,
};

// The word the report writes for a class: "confirmed", "exchange", "not in log", ...
std::string_view ClassWord(XcClass cls);

struct CrossCheckOptions {
  // Two QSOs at most this many minutes apart can match; 1 to 60.
  int WindowMinutes = 5;
  // Modes must agree for a match (they always must for a dupe).
  bool MatchMode = true;
};

// One QSO line that the run placed in a processed period, its texts as they stand in the line's
// fields (trimming and letter case are the cross-check's affair).
struct XcQsoLine {
  std::uint64_t Line = 0;        // 1-based number of the line in its log
  int Band = 0;                  // in metres: 160, 80, 40, 20, 15 or 10
  int Period = 0;                // 1 to 3
  std::int64_t Minute = 0;       // whole minutes since 1899-12-30 00:00, from fields 4 and 5
  std::string_view Mode;         // field 3
  std::string_view Date;         // field 4
  std::string_view Time;         // field 5
  std::string_view Sent[2];      // fields 7 and 8
  std::string_view Worked;       // field 9
  std::string_view Received[2];  // fields 10 and 11
};

// What the cross-check counted, for one log or for the run.
struct XcCounts {
  std::size_t Checked = 0;  // QSOs that took part: the sum of the six classes
  std::size_t Confirmed = 0;
  std::size_t Exchange = 0;
  std::size_t NotInLog = 0;
  std::size_t BustedCall = 0;
  std::size_t Unique = 0;
  std::size_t Unverified = 0;
  std::size_t Dupes = 0;
  std::size_t NotChecked = 0;  // QSOs of a log without a call sign or with a repeated one

  XcCounts& operator+=(const XcCounts& other);
};

class CrossCheck {
 public:
  // No QSO: Other gives this when a QSO was paired with none.
  static constexpr std::uint32_t kNoQso = 0xFFFFFFFFu;

  CrossCheck();
  ~CrossCheck();
  CrossCheck(const CrossCheck&) = delete;
  CrossCheck& operator=(const CrossCheck&) = delete;

  // Gathering, in the run's order: a log's QSOs in the order of its lines, then FinishLog with
  // the log's call sign. QSOs are numbered 0, 1, ... in the order they are added.
  void AddQso(const XcQsoLine& qso);
  // Closes the log whose QSOs were added since the last call, and returns its number (0, 1, ...).
  // call: the log's call sign as the header extractor takes it; empty when it has none.
  std::uint32_t FinishLog(std::string_view call);

  // Classes every QSO. Returns false, with the results incomplete, when stopRequested (asked now
  // and then) answers true.
  bool Run(const CrossCheckOptions& options, const std::function<bool()>& stopRequested = {});

  std::size_t QsoCount() const { return count_; }
  std::size_t LogCount() const { return logs_.size(); }

  // A QSO as gathered. The texts hold while the cross-check lives.
  std::uint32_t LogOf(std::size_t qso) const { return At(qso).LogBand >> 3; }
  std::uint64_t Line(std::size_t qso) const;
  int Band(std::size_t qso) const;
  std::string Date(std::size_t qso) const;
  std::string Time(std::size_t qso) const;
  std::string_view Mode(std::size_t qso) const;
  std::string_view Worked(std::size_t qso) const { return texts_.Text(At(qso).Worked); }
  // The log's call sign as given to FinishLog.
  std::string_view LogCall(std::size_t log) const;

  // The results of Run.
  XcClass Class(std::size_t qso) const { return static_cast<XcClass>(state_[qso] & kClassMask); }
  bool Dupe(std::size_t qso) const { return (state_[qso] & kDupeBit) != 0; }
  // The QSO a matched or busted QSO was paired with; kNoQso for the others.
  std::uint32_t Other(std::size_t qso) const { return other_[qso]; }
  // "own call", "received 599 031, sent 599 013", "correct call K1ABC", or empty.
  std::string Detail(std::size_t qso) const;
  const XcCounts& LogCounts(std::size_t log) const { return logs_[log].Counts; }
  const XcCounts& Totals() const { return totals_; }

  // Bytes held for the records, the results and the texts.
  std::size_t MemoryBytes() const;

 private:
  // One QSO in 32 bytes: texts by their ids, date, time and mode by one id.
  struct Record {
    std::uint32_t LogBand;  // log number << 3 | band code
    std::uint32_t Line;     // saturates at 2^32 - 1
    std::uint32_t Stamp;
    std::uint32_t Worked;
    // Exchange ids: a text of one to eight digits is held in the id itself (see ExchangeId).
    std::uint32_t Sent[2];
    std::uint32_t Received[2];
  };
  static_assert(sizeof(Record) == 32);
  // What a distinct (date, time, mode) gives.
  struct Stamp {
    std::int64_t Minute;
    TextPool::Id ModeGroup;  // the folded mode, its common spellings taken as one
    TextPool::Id Mode;       // in modes_
    TextPool::Id Key;        // in stampKeys_
    std::uint8_t Period;
    bool Usual;  // date and time as yyyy-mm-dd and HHMM: they are made again from the minute
  };
  struct Log {
    TextPool::Id Call = TextPool::kNone;  // exact text, kNone when empty
    TextPool::Id Folded = TextPool::kNone;
    std::uint32_t FirstQso = 0;
    std::uint32_t QsoCount = 0;
    bool TakesPart = false;
    XcCounts Counts;
  };
  struct Candidate;
  // Work on groups of byWorked_: the QSOs [X, XEnd) of one log naming one call, and for a pair
  // the other station's QSOs [Y, YEnd) naming it back.
  struct Job {
    enum Kind : std::uint8_t { kDupes, kOwnCall, kPair };
    std::uint32_t X, XEnd, Y, YEnd;
    Kind What;
  };
  struct Side {
    std::uint64_t Key;
    std::int64_t Minute;
    std::uint32_t Qso;
  };
  // A QSO in byWorked_, with what matching and dupes look at, so that they need not read its
  // record: band code << 29 | stamp.
  struct Entry {
    // Left unset: byWorked_ is sized, then every entry written.
    Entry() {}
    Entry(std::uint32_t qso, std::uint32_t bandStamp) : Qso(qso), BandStamp(bandStamp) {}
    std::uint32_t Qso;
    std::uint32_t BandStamp;
  };

  static constexpr std::uint8_t kClassMask = 0x07;
  static constexpr std::uint8_t kDupeBit = 0x08;
  static constexpr std::uint8_t kOwnCallBit = 0x10;
  static constexpr std::size_t kChunkBits = 15;
  static constexpr std::uint32_t kInlineBit = 0x80000000u;
  static constexpr std::uint32_t kStampMask = (1u << 29) - 1;
  static constexpr std::size_t kBlockBits = 10;

  const Record& At(std::size_t qso) const {
    return chunks_[qso >> kChunkBits][qso & ((std::size_t{1} << kChunkBits) - 1)];
  }
  const Stamp& StampOf(std::size_t qso) const { return stamps_[At(qso).Stamp]; }
  TextPool::Id CachedIntern(int field, std::string_view text);
  std::uint32_t ExchangeId(int field, std::string_view text);
  std::string ExchangeText(std::uint32_t id) const;
  std::uint32_t InternStamp(const XcQsoLine& qso);
  std::uint32_t NewStamp(const XcQsoLine& qso, bool usual);
  bool UsualDateTime(const XcQsoLine& qso);
  TextPool::Id ModeGroupOf(std::string_view mode);
  std::uint32_t LogIndexOf(std::uint32_t qso) const;
  std::uint64_t MatchKey(std::size_t qso) const;
  std::uint64_t MatchKey(const Entry& entry) const;
  std::int64_t MinuteOf(const Entry& entry) const {
    return stamps_[entry.BandStamp & kStampMask].Minute;
  }
  bool SameExchange(std::uint32_t received, std::uint32_t sent) const;
  void SetClass(std::size_t qso, XcClass cls);
  void Pair(std::uint32_t a, std::uint32_t b);
  void Do(const Job& job);
  void MarkDupes(const Entry* run, std::size_t size);
  void Match(const Entry* xs, std::size_t nx, const Entry* ys, std::size_t ny);
  void MatchMany(const Entry* xs, std::size_t nx, const Entry* ys, std::size_t ny);
  bool GroupByWorked(const std::function<bool()>& stop);
  bool MatchStations(const std::function<bool()>& stop);
  bool FindBusted(const std::function<bool()>& stop);
  void ClassRest();
  void ClassPaired();
  void Count();

  std::vector<std::unique_ptr<Record[]>> chunks_;
  std::size_t count_ = 0;
  TextPool texts_;
  // Keys of the distinct (date, time, mode) stamps, and what each gives: the minute and the mode
  // for a usual date and time, else the texts.
  TextPool stampKeys_{false};
  std::vector<Stamp> stamps_;
  std::vector<std::uint32_t> stampOfKey_;
  std::vector<Log> logs_;
  // Per folded call: the QSOs naming it.
  std::vector<std::uint32_t> workedCount_;
  std::uint32_t openLogFirst_ = 0;
  // The id each text field had in the last QSO: consecutive QSOs share many texts.
  TextPool::Id lastIds_[5] = {TextPool::kNone, TextPool::kNone, TextPool::kNone, TextPool::kNone,
                              TextPool::kNone};
  TextPool modes_{false};
  TextPool::Id lastMode_ = TextPool::kNone;
  // The stamps of usual dates and times by minute << 16 | mode, open addressing: key + 1 (0 for
  // an empty slot) and the stamp.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> usualStamps_;
  std::size_t usualCount_ = 0;
  std::uint64_t lastUsual_ = 0;
  // The day last met and its yyyy-mm-dd text.
  std::int64_t lastDay_ = -1;
  char lastDayText_[10] = {};
  std::uint32_t lastStamp_ = 0xFFFFFFFFu;
  std::string stampKey_;

  CrossCheckOptions options_;
  // Per QSO: class, dupe and own-call bits; the QSO it was paired with.
  std::vector<std::uint8_t> state_;
  std::vector<std::uint32_t> other_;
  // Working state of Run, released at its end. Per folded call: the station's log, or kNoQso.
  std::vector<std::uint32_t> station_;
  // Each log's first QSO, and the number of QSOs after the last log; the log of the first QSO of
  // each block of 2^kBlockBits QSOs.
  std::vector<std::uint32_t> firstQso_;
  std::vector<std::uint32_t> logOfBlock_;
  // The QSOs that took part, grouped by their folded worked call (group f is
  // [bucketStart_[f], bucketStart_[f + 1])), within a group in the run's order.
  std::vector<Entry> byWorked_;
  std::vector<std::uint32_t> bucketStart_;
  // The QSOs no pair took, in the run's order.
  std::vector<std::uint32_t> pending_;
  XcCounts totals_;

  // Scratch space of Match and MarkDupes, kept between calls.
  std::vector<Side> ySide_;
  std::vector<std::uint32_t> yNext_;
  std::vector<std::uint32_t> scratch_;
};

}  // namespace harvane
