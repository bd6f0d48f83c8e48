#include "engine/cross_check.h"

#include <algorithm>
#include <cassert>
#include <tuple>

#include "engine/edit_distance.h"
#include "platform/text.h"

namespace harvane {
namespace {

constexpr std::uint32_t kPending = 0;
constexpr std::uint32_t kNoLog = 0xFFFFFFFFu;
// How much work passes between two questions whether to stop.
constexpr std::size_t kStopEvery = 4096;

std::uint32_t BandCode(int band) {
  switch (band) {
    case 160:
      return 1;
    case 80:
      return 2;
    case 40:
      return 3;
    case 20:
      return 4;
    case 15:
      return 5;
    case 10:
      return 6;
    default:
      return 0;
  }
}

int BandOfCode(std::uint32_t code) {
  static constexpr int kBands[8] = {0, 160, 80, 40, 20, 15, 10, 0};
  return kBands[code & 7];
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? digits.substr(digits.size() - 1) : digits.substr(first);
}

void PutLength(std::string& key, std::size_t size) {
  key.push_back(static_cast<char>(size & 0xFF));
  key.push_back(static_cast<char>((size >> 8) & 0xFF));
}

// The parts of a stamp key: date, time and mode, each but the last after a two-byte length.
struct StampParts {
  std::string_view Date, Time, Mode;
};

StampParts SplitStampKey(std::string_view key) {
  const auto take = [&key]() {
    const std::size_t size = static_cast<unsigned char>(key[0]) |
                             static_cast<std::size_t>(static_cast<unsigned char>(key[1])) << 8;
    const std::string_view part = key.substr(2, size);
    key.remove_prefix(2 + size);
    return part;
  };
  StampParts parts;
  parts.Date = take();
  parts.Time = take();
  parts.Mode = key;
  return parts;
}

std::int64_t Distance(std::int64_t a, std::int64_t b) {
  return a > b ? a - b : b - a;
}

}  // namespace

std::string_view ClassWord(XcClass cls) {
  switch (cls) {
    case XcClass::kNotChecked:
      return "not checked";
    case XcClass::kConfirmed:
      return "confirmed";
    case XcClass::kExchange:
      return "exchange";
    case XcClass::kNotInLog:
      return "not in log";
    case XcClass::kBustedCall:
      return "busted call";
    case XcClass::kUnique:
      return "unique";
    case XcClass::kUnverified:
      return "unverified";
  }
  return {};
}

XcCounts& XcCounts::operator+=(const XcCounts& other) {
  Checked += other.Checked;
  Confirmed += other.Confirmed;
  Exchange += other.Exchange;
  NotInLog += other.NotInLog;
  BustedCall += other.BustedCall;
  Unique += other.Unique;
  Unverified += other.Unverified;
  Dupes += other.Dupes;
  NotChecked += other.NotChecked;
  return *this;
}

// A busted-call candidate: A's unmatched QSO q and C's unmatched QSO c. The members are in the
// order the candidates are taken: time apart, edits, C's call, then A's log and line (q's number
// follows them), then C's line (c's number).
struct CrossCheck::Candidate {
  std::uint32_t Apart;
  std::uint32_t Edits;
  std::uint32_t CallRank;
  std::uint32_t Q;
  std::uint32_t C;

  friend bool operator<(const Candidate& a, const Candidate& b) {
    return std::tie(a.Apart, a.Edits, a.CallRank, a.Q, a.C) <
           std::tie(b.Apart, b.Edits, b.CallRank, b.Q, b.C);
  }
};

CrossCheck::CrossCheck() = default;
CrossCheck::~CrossCheck() = default;

TextPool::Id CrossCheck::CachedIntern(int field, std::string_view text) {
  text = Trim(text);
  TextPool::Id& last = lastIds_[field];
  if (last != TextPool::kNone && texts_.Text(last) == text) return last;
  last = texts_.Intern(text);
  return last;
}

TextPool::Id CrossCheck::ModeGroupOf(std::string_view mode) {
  const std::string upper = UpperAscii(Trim(mode));
  static constexpr std::string_view kGroups[][2] = {
      {"PH", "PH"},   {"SSB", "PH"}, {"USB", "PH"}, {"LSB", "PH"},  {"RY", "RY"},
      {"RTTY", "RY"}, {"DG", "DG"},  {"DIG", "DG"}, {"DATA", "DG"},
  };
  for (const auto& [spelling, group] : kGroups)
    if (upper == spelling) return texts_.Intern(group);
  return texts_.Intern(upper);
}

std::uint32_t CrossCheck::InternStamp(const XcQsoLine& qso) {
  stampKey_.clear();
  PutLength(stampKey_, qso.Date.size());
  stampKey_.append(qso.Date);
  PutLength(stampKey_, qso.Time.size());
  stampKey_.append(qso.Time);
  stampKey_.append(qso.Mode);
  if (lastStamp_ != 0xFFFFFFFFu && stampKeys_.Text(lastStamp_) == stampKey_) return lastStamp_;
  const std::size_t before = stampKeys_.Count();
  lastStamp_ = stampKeys_.Intern(stampKey_);
  if (stampKeys_.Count() != before) {
    stamps_.resize(stampKeys_.Count());
    stamps_[lastStamp_] = Stamp{qso.Minute, ModeGroupOf(qso.Mode), qso.Period};
  }
  return lastStamp_;
}

void CrossCheck::AddQso(const XcQsoLine& qso) {
  if ((count_ >> kChunkBits) == chunks_.size()) {
    chunks_.push_back(std::make_unique<Record[]>(std::size_t{1} << kChunkBits));
  }
  Record& record = chunks_[count_ >> kChunkBits][count_ & ((std::size_t{1} << kChunkBits) - 1)];
  record.LogBand = static_cast<std::uint32_t>(logs_.size()) << 3 | BandCode(qso.Band);
  record.Line = static_cast<std::uint32_t>(std::min<std::uint64_t>(qso.Line, 0xFFFFFFFFu));
  record.Stamp = InternStamp(qso);
  record.Sent[0] = CachedIntern(0, qso.Sent[0]);
  record.Sent[1] = CachedIntern(1, qso.Sent[1]);
  record.Worked = CachedIntern(2, qso.Worked);
  record.Received[0] = CachedIntern(3, qso.Received[0]);
  record.Received[1] = CachedIntern(4, qso.Received[1]);
  ++count_;
}

std::uint32_t CrossCheck::FinishLog(std::string_view call) {
  Log log;
  call = Trim(call);
  if (!call.empty()) log.Call = texts_.Intern(call);
  log.FirstQso = openLogFirst_;
  log.QsoCount = static_cast<std::uint32_t>(count_ - openLogFirst_);
  openLogFirst_ = static_cast<std::uint32_t>(count_);
  logs_.push_back(log);
  return static_cast<std::uint32_t>(logs_.size() - 1);
}

std::uint64_t CrossCheck::Line(std::size_t qso) const {
  return At(qso).Line;
}

int CrossCheck::Band(std::size_t qso) const {
  return BandOfCode(At(qso).LogBand);
}

std::string_view CrossCheck::Date(std::size_t qso) const {
  return SplitStampKey(stampKeys_.Text(At(qso).Stamp)).Date;
}

std::string_view CrossCheck::Time(std::size_t qso) const {
  return SplitStampKey(stampKeys_.Text(At(qso).Stamp)).Time;
}

std::string_view CrossCheck::Mode(std::size_t qso) const {
  return SplitStampKey(stampKeys_.Text(At(qso).Stamp)).Mode;
}

std::string_view CrossCheck::LogCall(std::size_t log) const {
  return logs_[log].Call == TextPool::kNone ? std::string_view() : texts_.Text(logs_[log].Call);
}

std::uint64_t CrossCheck::MatchKey(std::size_t qso) const {
  const std::uint64_t band = At(qso).LogBand & 7;
  return band << 32 | (options_.MatchMode ? StampOf(qso).ModeGroup : 0);
}

bool CrossCheck::SameExchange(TextPool::Id received, TextPool::Id sent) const {
  if (texts_.Folded(received) == texts_.Folded(sent)) return true;
  const std::string_view a = texts_.Text(received);
  const std::string_view b = texts_.Text(sent);
  return AllDigits(a) && AllDigits(b) && WithoutLeadingZeros(a) == WithoutLeadingZeros(b);
}

void CrossCheck::SetClass(std::size_t qso, XcClass cls) {
  state_[qso] = static_cast<std::uint8_t>((state_[qso] & ~kClassMask) | static_cast<int>(cls));
}

void CrossCheck::Pair(std::uint32_t a, std::uint32_t b) {
  other_[a] = b;
  other_[b] = a;
  const auto classOf = [this](std::uint32_t self, std::uint32_t partner) {
    const Record& mine = At(self);
    const Record& theirs = At(partner);
    return SameExchange(mine.Received[0], theirs.Sent[0]) &&
                   SameExchange(mine.Received[1], theirs.Sent[1])
               ? XcClass::kConfirmed
               : XcClass::kExchange;
  };
  SetClass(a, classOf(a, b));
  SetClass(b, classOf(b, a));
}

void CrossCheck::MarkDupes(const std::uint32_t* run, std::size_t size) {
  if (size < 2) return;
  // Grouped by band, mode and period; the first of a group by time, then line, is no dupe.
  ySide_.clear();
  for (std::size_t k = 0; k < size; ++k) {
    const Stamp& stamp = StampOf(run[k]);
    const std::uint64_t key = static_cast<std::uint64_t>(stamp.ModeGroup) << 8 |
                              (At(run[k]).LogBand & 7) << 2 |
                              static_cast<std::uint64_t>(stamp.Period & 3);
    ySide_.push_back(Side{key, stamp.Minute, run[k]});
  }
  std::sort(ySide_.begin(), ySide_.end(), [](const Side& a, const Side& b) {
    return std::tie(a.Key, a.Minute, a.Qso) < std::tie(b.Key, b.Minute, b.Qso);
  });
  for (std::size_t k = 1; k < ySide_.size(); ++k) {
    if (ySide_[k].Key == ySide_[k - 1].Key) state_[ySide_[k].Qso] |= kDupeBit;
  }
}

// Pairs A's QSOs naming B (xs, in line order) with B's QSOs naming A (ys, in line order), one to
// one, closest in time first; at equal time apart, A's earlier line first, then B's earlier line.
// With whole minutes that is: for each time apart d from 0 to the window, each free x in line
// order takes the free y exactly d away with the earliest line.
void CrossCheck::Match(const std::uint32_t* xs, std::size_t nx, const std::uint32_t* ys,
                       std::size_t ny) {
  const std::int64_t window = options_.WindowMinutes;
  if (nx == 1 && ny == 1) {
    if (MatchKey(xs[0]) == MatchKey(ys[0]) &&
        Distance(StampOf(xs[0]).Minute, StampOf(ys[0]).Minute) <= window) {
      Pair(xs[0], ys[0]);
    }
    return;
  }
  ySide_.clear();
  for (std::size_t k = 0; k < ny; ++k)
    ySide_.push_back(Side{MatchKey(ys[k]), StampOf(ys[k]).Minute, ys[k]});
  // Stable: within one key and minute the ys stay in line order.
  std::stable_sort(ySide_.begin(), ySide_.end(), [](const Side& a, const Side& b) {
    return std::tie(a.Key, a.Minute) < std::tie(b.Key, b.Minute);
  });
  // yNext_[k]: k while ySide_[k] is free, else a later position; ny stands for "none".
  yNext_.resize(ny + 1);
  for (std::size_t k = 0; k <= ny; ++k)
    yNext_[k] = static_cast<std::uint32_t>(k);
  const auto firstFree = [this](std::uint32_t k) {
    std::uint32_t root = k;
    while (yNext_[root] != root)
      root = yNext_[root];
    while (yNext_[k] != root) {
      const std::uint32_t next = yNext_[k];
      yNext_[k] = root;
      k = next;
    }
    return root;
  };
  const auto freeAt = [&](std::uint64_t key, std::int64_t minute) -> std::uint32_t {
    const auto found =
        std::lower_bound(ySide_.begin(), ySide_.end(), std::make_pair(key, minute),
                         [](const Side& s, const std::pair<std::uint64_t, std::int64_t>& target) {
                           return std::tie(s.Key, s.Minute) < std::tie(target.first, target.second);
                         });
    const std::uint32_t k = firstFree(static_cast<std::uint32_t>(found - ySide_.begin()));
    if (k < ny && ySide_[k].Key == key && ySide_[k].Minute == minute) return k;
    return static_cast<std::uint32_t>(ny);
  };

  scratch_.assign(xs, xs + nx);
  std::size_t freeY = ny;
  for (std::int64_t d = 0; d <= window && !scratch_.empty() && freeY > 0; ++d) {
    std::size_t kept = 0;
    for (const std::uint32_t x : scratch_) {
      const std::uint64_t key = MatchKey(x);
      const std::int64_t minute = StampOf(x).Minute;
      std::uint32_t best = freeY > 0 ? freeAt(key, minute - d) : static_cast<std::uint32_t>(ny);
      if (d > 0 && freeY > 0) {
        const std::uint32_t later = freeAt(key, minute + d);
        if (later < ny && (best == ny || ySide_[later].Qso < ySide_[best].Qso)) best = later;
      }
      if (best < ny) {
        yNext_[best] = best + 1;
        --freeY;
        Pair(x, ySide_[best].Qso);
      } else {
        scratch_[kept++] = x;
      }
    }
    scratch_.resize(kept);
  }
}

bool CrossCheck::Run(const CrossCheckOptions& options, const std::function<bool()>& stopRequested) {
  assert(openLogFirst_ == count_ && "every log's QSOs are closed by FinishLog");
  options_ = options;
  options_.WindowMinutes = std::clamp(options_.WindowMinutes, 0, 60);
  const auto stop = [&stopRequested]() { return stopRequested && stopRequested(); };
  const std::size_t n = count_;
  state_.assign(n, 0);
  other_.assign(n, kNoQso);
  totals_ = XcCounts();

  // The station's log is the first log read with its call sign.
  const std::size_t textCount = texts_.Count();
  station_.assign(textCount, kNoLog);
  for (std::size_t log = 0; log < logs_.size(); ++log) {
    Log& entry = logs_[log];
    entry.TakesPart = false;
    entry.Counts = XcCounts();
    if (entry.Call == TextPool::kNone) continue;
    std::uint32_t& station = station_[texts_.Folded(entry.Call)];
    if (station != kNoLog) continue;
    station = static_cast<std::uint32_t>(log);
    entry.TakesPart = true;
  }

  // The QSOs that take part, grouped by worked call (a counting sort keeps the run's order).
  bucketStart_.assign(textCount + 1, 0);
  std::size_t taking = 0;
  for (const Log& log : logs_) {
    if (!log.TakesPart) continue;
    for (std::size_t q = log.FirstQso; q < log.FirstQso + log.QsoCount; ++q)
      ++bucketStart_[texts_.Folded(At(q).Worked) + 1];
    taking += log.QsoCount;
  }
  for (std::size_t f = 0; f < textCount; ++f)
    bucketStart_[f + 1] += bucketStart_[f];
  byWorked_.assign(taking, 0);
  {
    std::vector<std::uint32_t> next(bucketStart_.begin(), bucketStart_.end() - 1);
    for (const Log& log : logs_) {
      if (!log.TakesPart) continue;
      for (std::size_t q = log.FirstQso; q < log.FirstQso + log.QsoCount; ++q)
        byWorked_[next[texts_.Folded(At(q).Worked)]++] = static_cast<std::uint32_t>(q);
    }
  }
  if (stop()) return false;

  // Dupes, own calls and the matching of each pair of stations.
  for (std::size_t f = 0; f < textCount; ++f) {
    if (f % kStopEvery == kStopEvery - 1 && stop()) return false;
    const std::uint32_t begin = bucketStart_[f];
    const std::uint32_t end = bucketStart_[f + 1];
    const std::uint32_t named = station_[f];
    for (std::uint32_t k = begin; k < end;) {
      const std::uint32_t log = LogOf(byWorked_[k]);
      std::uint32_t j = k + 1;
      while (j < end && LogOf(byWorked_[j]) == log)
        ++j;
      MarkDupes(&byWorked_[k], j - k);
      if (named == log) {
        // A log never pairs with itself.
        for (std::uint32_t i = k; i < j; ++i) {
          SetClass(byWorked_[i], XcClass::kNotInLog);
          state_[byWorked_[i]] |= kOwnCallBit;
        }
      } else if (named != kNoLog && log < named) {
        // Each pair once, from the log read first; the other side names this log's station.
        const TextPool::Id mine = texts_.Folded(logs_[log].Call);
        const std::uint32_t* otherBegin = byWorked_.data() + bucketStart_[mine];
        const std::uint32_t* otherEnd = byWorked_.data() + bucketStart_[mine + 1];
        const std::uint32_t* from =
            std::lower_bound(otherBegin, otherEnd, named,
                             [this](std::uint32_t q, std::uint32_t l) { return LogOf(q) < l; });
        const std::uint32_t* to = from;
        while (to != otherEnd && LogOf(*to) == named)
          ++to;
        if (from != to) Match(&byWorked_[k], j - k, from, static_cast<std::size_t>(to - from));
      }
      k = j;
    }
  }

  if (!FindBusted(stopRequested)) return false;

  // What is left: not in log when the station worked sent a log, else unique or unverified.
  for (const Log& log : logs_) {
    if (!log.TakesPart) continue;
    for (std::size_t q = log.FirstQso; q < log.FirstQso + log.QsoCount; ++q) {
      if ((state_[q] & kClassMask) != kPending) continue;
      const TextPool::Id worked = texts_.Folded(At(q).Worked);
      if (station_[worked] != kNoLog) {
        SetClass(q, XcClass::kNotInLog);
      } else if (bucketStart_[worked + 1] - bucketStart_[worked] == 1) {
        SetClass(q, XcClass::kUnique);
      } else {
        SetClass(q, XcClass::kUnverified);
      }
    }
  }
  Count();
  // The groups were needed only here.
  std::vector<std::uint32_t>().swap(byWorked_);
  std::vector<std::uint32_t>().swap(bucketStart_);
  std::vector<std::uint32_t>().swap(station_);
  return true;
}

// A's unmatched QSO naming B against C's unmatched QSOs naming A, for each station C within two
// edits of B: all candidates of the run are taken in one order, each QSO in at most one pair.
bool CrossCheck::FindBusted(const std::function<bool()>& stopRequested) {
  const std::int64_t window = options_.WindowMinutes;
  std::vector<Candidate> candidates;
  std::vector<Side> named;
  for (std::size_t a = 0; a < logs_.size(); ++a) {
    if (a % kStopEvery == kStopEvery - 1 && stopRequested && stopRequested()) return false;
    const Log& log = logs_[a];
    if (!log.TakesPart) continue;
    const TextPool::Id mine = texts_.Folded(log.Call);
    named.clear();
    for (std::uint32_t k = bucketStart_[mine]; k < bucketStart_[mine + 1]; ++k) {
      const std::uint32_t c = byWorked_[k];
      if (LogOf(c) != a && (state_[c] & kClassMask) == kPending) {
        named.push_back(Side{MatchKey(c), StampOf(c).Minute, c});
      }
    }
    if (named.empty()) continue;
    std::sort(named.begin(), named.end(), [](const Side& x, const Side& y) {
      return std::tie(x.Key, x.Minute, x.Qso) < std::tie(y.Key, y.Minute, y.Qso);
    });
    for (std::uint32_t q = log.FirstQso; q < log.FirstQso + log.QsoCount; ++q) {
      if ((state_[q] & kClassMask) != kPending) continue;
      const TextPool::Id worked = texts_.Folded(At(q).Worked);
      const std::uint64_t key = MatchKey(q);
      const std::int64_t minute = StampOf(q).Minute;
      auto it =
          std::lower_bound(named.begin(), named.end(), std::make_pair(key, minute - window),
                           [](const Side& s, const std::pair<std::uint64_t, std::int64_t>& t) {
                             return std::tie(s.Key, s.Minute) < std::tie(t.first, t.second);
                           });
      for (; it != named.end() && it->Key == key && it->Minute <= minute + window; ++it) {
        const TextPool::Id station = texts_.Folded(logs_[LogOf(it->Qso)].Call);
        if (station == worked) continue;
        const int edits = EditDistanceWithin2(texts_.Text(station), texts_.Text(worked));
        if (edits > 2) continue;
        candidates.push_back(Candidate{static_cast<std::uint32_t>(Distance(it->Minute, minute)),
                                       static_cast<std::uint32_t>(edits), LogOf(it->Qso), q,
                                       it->Qso});
      }
    }
  }
  if (candidates.empty()) return true;

  // C's call in byte order of its upper-cased text: its rank among the stations' calls.
  std::vector<std::uint32_t> stations;
  for (std::size_t l = 0; l < logs_.size(); ++l)
    if (logs_[l].TakesPart) stations.push_back(static_cast<std::uint32_t>(l));
  std::sort(stations.begin(), stations.end(), [this](std::uint32_t x, std::uint32_t y) {
    return texts_.Text(texts_.Folded(logs_[x].Call)) < texts_.Text(texts_.Folded(logs_[y].Call));
  });
  std::vector<std::uint32_t> rankOfLog(logs_.size(), 0);
  for (std::size_t r = 0; r < stations.size(); ++r)
    rankOfLog[stations[r]] = static_cast<std::uint32_t>(r);
  for (Candidate& candidate : candidates)
    candidate.CallRank = rankOfLog[candidate.CallRank];
  if (stopRequested && stopRequested()) return false;

  std::sort(candidates.begin(), candidates.end());
  for (const Candidate& candidate : candidates) {
    if (other_[candidate.Q] != kNoQso || other_[candidate.C] != kNoQso) continue;
    Pair(candidate.Q, candidate.C);
    SetClass(candidate.Q, XcClass::kBustedCall);
  }
  return true;
}

void CrossCheck::Count() {
  for (Log& log : logs_) {
    XcCounts& counts = log.Counts;
    for (std::size_t q = log.FirstQso; q < log.FirstQso + log.QsoCount; ++q) {
      if (!log.TakesPart) {
        ++counts.NotChecked;
        continue;
      }
      ++counts.Checked;
      if (state_[q] & kDupeBit) ++counts.Dupes;
      switch (Class(q)) {
        case XcClass::kConfirmed:
          ++counts.Confirmed;
          break;
        case XcClass::kExchange:
          ++counts.Exchange;
          break;
        case XcClass::kNotInLog:
          ++counts.NotInLog;
          break;
        case XcClass::kBustedCall:
          ++counts.BustedCall;
          break;
        case XcClass::kUnique:
          ++counts.Unique;
          break;
        case XcClass::kUnverified:
          ++counts.Unverified;
          break;
        case XcClass::kNotChecked:
          break;
      }
    }
    totals_ += counts;
  }
}

std::string CrossCheck::Detail(std::size_t qso) const {
  if (state_[qso] & kOwnCallBit) return "own call";
  const std::uint32_t other = other_[qso];
  switch (Class(qso)) {
    case XcClass::kExchange: {
      const Record& mine = At(qso);
      const Record& theirs = At(other);
      std::string detail = "received ";
      detail.append(texts_.Text(mine.Received[0])).append(" ");
      detail.append(texts_.Text(mine.Received[1])).append(", sent ");
      detail.append(texts_.Text(theirs.Sent[0])).append(" ");
      detail.append(texts_.Text(theirs.Sent[1]));
      return detail;
    }
    case XcClass::kBustedCall:
      return "correct call " + std::string(LogCall(LogOf(other)));
    default:
      return {};
  }
}

std::size_t CrossCheck::MemoryBytes() const {
  return chunks_.size() * (sizeof(Record) << kChunkBits) + texts_.MemoryBytes() +
         stampKeys_.MemoryBytes() + stamps_.capacity() * sizeof(Stamp) +
         logs_.capacity() * sizeof(Log) + state_.capacity() + other_.capacity() * 4 +
         station_.capacity() * 4 + byWorked_.capacity() * 4 + bucketStart_.capacity() * 4;
}

}  // namespace harvane
