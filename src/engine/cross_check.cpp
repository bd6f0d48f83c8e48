// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cross_check.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "engine/edit_distance.h"
#include "platform/datetime.h"
#include "platform/text.h"

namespace harvane {
namespace {

constexpr std::uint32_t kPending = 0;
constexpr std::uint32_t kNoLog = 0xFFFFFFFFu;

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

constexpr std::int64_t kMinutesPerDay = 24 * 60;

// A slot for a number key: its bits spread over the low ones.
std::size_t MixKey(std::uint64_t key) {
  key *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(key ^ (key >> 29));
}

// yyyy-mm-dd of a day counted from 1899-12-30.
std::string DayText(std::int64_t day) {
  const DateParts date = DecodeDate(TDateTime(static_cast<double>(day)));
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
  return text;
}

// The parts of an unusual stamp's key: date and time, each after a two-byte length, then the
// mode's id.
struct StampParts {
  std::string_view Date, Time;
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

// Nearly every exchange field is a short number (a report, a serial): it is held in the id, bit 31
// set, its length less one in bits 27 to 29 and its value below; such ids need no text kept, and
// two of them compare as numbers by their values.
std::uint32_t CrossCheck::ExchangeId(int field, std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.size() <= 8) {
    std::uint32_t value = 0;
    bool digits = true;
    for (const char c : text) {
      digits = digits && c >= '0' && c <= '9';
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (digits) return kInlineBit | static_cast<std::uint32_t>(text.size() - 1) << 27 | value;
  }
  return CachedIntern(field, text);
}

std::string CrossCheck::ExchangeText(std::uint32_t id) const {
  if ((id & kInlineBit) == 0) return std::string(texts_.Text(id));
  std::string text(((id >> 27) & 7) + 1, '0');
  std::uint32_t value = id & 0x07FFFFFFu;
  for (std::size_t i = text.size(); i-- > 0 && value > 0; value /= 10)
    text[i] = static_cast<char>('0' + value % 10);
  return text;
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

// True when the date and time are the minute's yyyy-mm-dd and HHMM, as nearly always.
bool CrossCheck::UsualDateTime(const XcQsoLine& qso) {
  if (qso.Minute < 0 || qso.Minute >= (std::int64_t{1} << 40) || qso.Date.size() != 10 ||
      qso.Time.size() != 4) {
    return false;
  }
  const std::int64_t day = qso.Minute / kMinutesPerDay;
  const auto minute = static_cast<int>(qso.Minute % kMinutesPerDay);
  const char time[4] = {
      static_cast<char>('0' + minute / 600), static_cast<char>('0' + minute / 60 % 10),
      static_cast<char>('0' + minute % 60 / 10), static_cast<char>('0' + minute % 10)};
  if (std::memcmp(time, qso.Time.data(), 4) != 0) return false;
  if (day != lastDay_) {
    const std::string text = DayText(day);
    if (text.size() != sizeof lastDayText_) return false;
    std::memcpy(lastDayText_, text.data(), sizeof lastDayText_);
    lastDay_ = day;
  }
  return std::memcmp(lastDayText_, qso.Date.data(), sizeof lastDayText_) == 0;
}

std::uint32_t CrossCheck::InternStamp(const XcQsoLine& qso) {
  if (lastMode_ == TextPool::kNone || modes_.Text(lastMode_) != qso.Mode) {
    lastMode_ = modes_.Intern(qso.Mode);
    lastUsual_ = 0;
  }
  if (lastMode_ >= (1u << 16) || !UsualDateTime(qso)) return NewStamp(qso, false);
  // A usual stamp is found by a number: the minute and the mode's id.
  const std::uint64_t key = (static_cast<std::uint64_t>(qso.Minute) << 16 | lastMode_) + 1;
  if (key == lastUsual_) return lastStamp_;
  if (2 * (usualCount_ + 1) > usualStamps_.size()) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> old(
        std::max<std::size_t>(64, 2 * usualStamps_.size()));
    old.swap(usualStamps_);
    for (const auto& entry : old) {
      if (entry.first == 0) continue;
      std::size_t slot = MixKey(entry.first);
      for (slot &= usualStamps_.size() - 1; usualStamps_[slot].first != 0;)
        slot = (slot + 1) & (usualStamps_.size() - 1);
      usualStamps_[slot] = entry;
    }
  }
  const std::size_t mask = usualStamps_.size() - 1;
  std::size_t slot = MixKey(key) & mask;
  while (usualStamps_[slot].first != 0 && usualStamps_[slot].first != key)
    slot = (slot + 1) & mask;
  if (usualStamps_[slot].first == 0) {
    usualStamps_[slot] = {key, NewStamp(qso, true)};
    ++usualCount_;
  }
  lastUsual_ = key;
  lastStamp_ = usualStamps_[slot].second;
  return lastStamp_;
}

// A stamp not met before, or any unusual one: an unusual stamp's key holds its texts.
std::uint32_t CrossCheck::NewStamp(const XcQsoLine& qso, bool usual) {
  TextPool::Id key = TextPool::kNone;
  if (!usual) {
    lastUsual_ = 0;
    stampKey_.clear();
    PutLength(stampKey_, qso.Date.size());
    stampKey_.append(qso.Date);
    PutLength(stampKey_, qso.Time.size());
    stampKey_.append(qso.Time);
    for (int shift = 24; shift >= 0; shift -= 8)
      stampKey_.push_back(static_cast<char>((lastMode_ >> shift) & 0xFF));
    const std::size_t before = stampKeys_.Count();
    key = stampKeys_.Intern(stampKey_);
    if (stampKeys_.Count() == before) return stampOfKey_[key];
  }
  assert(stamps_.size() < kStampMask && "a stamp's id fits in 29 bits");
  const auto stamp = static_cast<std::uint32_t>(stamps_.size());
  if (!usual) stampOfKey_.push_back(stamp);
  stamps_.push_back(Stamp{qso.Minute, ModeGroupOf(qso.Mode), lastMode_, key,
                          static_cast<std::uint8_t>(qso.Period), usual});
  return stamp;
}

void CrossCheck::AddQso(const XcQsoLine& qso) {
  assert(logs_.size() < (std::size_t{1} << 29) && "a log's number fits in 29 bits");
  if ((count_ >> kChunkBits) == chunks_.size()) {
    // Not zeroed: every record is written whole before it is read.
    chunks_.push_back(std::make_unique_for_overwrite<Record[]>(std::size_t{1} << kChunkBits));
  }
  Record& record = chunks_[count_ >> kChunkBits][count_ & ((std::size_t{1} << kChunkBits) - 1)];
  record.LogBand = static_cast<std::uint32_t>(logs_.size()) << 3 | BandCode(qso.Band);
  record.Line = static_cast<std::uint32_t>(std::min<std::uint64_t>(qso.Line, 0xFFFFFFFFu));
  record.Stamp = InternStamp(qso);
  record.Sent[0] = ExchangeId(0, qso.Sent[0]);
  record.Sent[1] = ExchangeId(1, qso.Sent[1]);
  // Consecutive QSOs seldom name the same station: no use asking whether the last one did.
  record.Worked = texts_.Intern(Trim(qso.Worked));
  const TextPool::Id folded = texts_.Folded(record.Worked);
  if (folded >= workedCount_.size()) workedCount_.resize(texts_.Count() + texts_.Count() / 2, 0);
  ++workedCount_[folded];
  record.Received[0] = ExchangeId(3, qso.Received[0]);
  record.Received[1] = ExchangeId(4, qso.Received[1]);
  ++count_;
}

std::uint32_t CrossCheck::FinishLog(std::string_view call) {
  Log log;
  call = Trim(call);
  if (!call.empty()) {
    log.Call = texts_.Intern(call);
    log.Folded = texts_.Folded(log.Call);
  }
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

std::string CrossCheck::Date(std::size_t qso) const {
  const Stamp& stamp = StampOf(qso);
  if (stamp.Usual) return DayText(stamp.Minute / kMinutesPerDay);
  return std::string(SplitStampKey(stampKeys_.Text(stamp.Key)).Date);
}

std::string CrossCheck::Time(std::size_t qso) const {
  const Stamp& stamp = StampOf(qso);
  if (!stamp.Usual) return std::string(SplitStampKey(stampKeys_.Text(stamp.Key)).Time);
  const auto minute = static_cast<int>(stamp.Minute % kMinutesPerDay);
  return {static_cast<char>('0' + minute / 600), static_cast<char>('0' + minute / 60 % 10),
          static_cast<char>('0' + minute % 60 / 10), static_cast<char>('0' + minute % 10)};
}

std::string_view CrossCheck::Mode(std::size_t qso) const {
  return modes_.Text(StampOf(qso).Mode);
}

std::string_view CrossCheck::LogCall(std::size_t log) const {
  return logs_[log].Call == TextPool::kNone ? std::string_view() : texts_.Text(logs_[log].Call);
}

std::uint32_t CrossCheck::LogIndexOf(std::uint32_t qso) const {
  // firstQso_ holds each log's first QSO and, last, the number of QSOs; the logs of a block of
  // QSOs narrow the search to a few.
  const std::size_t block = qso >> kBlockBits;
  const auto from = firstQso_.begin() + logOfBlock_[block];
  const auto to = firstQso_.begin() + logOfBlock_[block + 1] + 1;
  const auto after = std::upper_bound(from, to, qso);
  return static_cast<std::uint32_t>(after - firstQso_.begin() - 1);
}

std::uint64_t CrossCheck::MatchKey(std::size_t qso) const {
  const std::uint64_t band = At(qso).LogBand & 7;
  return band << 32 | (options_.MatchMode ? StampOf(qso).ModeGroup : 0);
}

std::uint64_t CrossCheck::MatchKey(const Entry& entry) const {
  const std::uint64_t band = entry.BandStamp >> 29;
  return band << 32 | (options_.MatchMode ? stamps_[entry.BandStamp & kStampMask].ModeGroup : 0);
}

bool CrossCheck::SameExchange(std::uint32_t received, std::uint32_t sent) const {
  if (received == sent) return true;
  const bool inlineReceived = (received & kInlineBit) != 0;
  const bool inlineSent = (sent & kInlineBit) != 0;
  if (inlineReceived && inlineSent) return (received & 0x07FFFFFFu) == (sent & 0x07FFFFFFu);
  if (!inlineReceived && !inlineSent && texts_.Folded(received) == texts_.Folded(sent)) return true;
  // Held texts of digits only are longer than eight: one may still equal a short number.
  const std::string a = ExchangeText(received);
  const std::string b = ExchangeText(sent);
  return AllDigits(a) && AllDigits(b) && WithoutLeadingZeros(a) == WithoutLeadingZeros(b);
}

void CrossCheck::SetClass(std::size_t qso, XcClass cls) {
  state_[qso] = static_cast<std::uint8_t>((state_[qso] & ~kClassMask) | static_cast<int>(cls));
}

// Their classes are given later, all in one pass in the run's order (see ClassPaired): reading
// two records here for each pair would wait for memory far more often.
void CrossCheck::Pair(std::uint32_t a, std::uint32_t b) {
  other_[a] = b;
  other_[b] = a;
}

// Confirmed or exchange, for each paired QSO not yet classed: its received exchange against the
// sent exchange of the QSO it was paired with. Both sides of a pair are classed when the earlier is
// met, so that the later one's record, which lies anywhere, is read once.
void CrossCheck::ClassPaired() {
  // The partners lie anywhere: each is asked for a few QSOs ahead.
  constexpr std::uint32_t kAhead = 16;
  const auto classOf = [this](const Record& receiver, const Record& sender) {
    return SameExchange(receiver.Received[0], sender.Sent[0]) &&
                   SameExchange(receiver.Received[1], sender.Sent[1])
               ? XcClass::kConfirmed
               : XcClass::kExchange;
  };
  for (std::uint32_t q = 0; q < count_; ++q) {
#if defined(__GNUC__)
    if (q + kAhead < count_ && other_[q + kAhead] != kNoQso && other_[q + kAhead] > q + kAhead)
      __builtin_prefetch(&At(other_[q + kAhead]));
#endif
    const std::uint32_t other = other_[q];
    if (other == kNoQso || other < q) continue;
    const bool mineOpen = (state_[q] & kClassMask) == kPending;
    const bool theirsOpen = (state_[other] & kClassMask) == kPending;
    if (!mineOpen && !theirsOpen) continue;
    const Record& mine = At(q);
    const Record& theirs = At(other);
    if (mineOpen) SetClass(q, classOf(mine, theirs));
    if (theirsOpen) SetClass(other, classOf(theirs, mine));
  }
}

void CrossCheck::MarkDupes(const Entry* run, std::size_t size) {
  if (size < 2) return;
  // Grouped by band, mode and period; the first of a group by time, then line, is no dupe.
  ySide_.clear();
  for (std::size_t k = 0; k < size; ++k) {
    const Stamp& stamp = stamps_[run[k].BandStamp & kStampMask];
    const std::uint64_t key = static_cast<std::uint64_t>(stamp.ModeGroup) << 8 |
                              (run[k].BandStamp >> 29) << 2 |
                              static_cast<std::uint64_t>(stamp.Period & 3);
    ySide_.push_back(Side{key, stamp.Minute, run[k].Qso});
  }
  std::sort(ySide_.begin(), ySide_.end(), [](const Side& a, const Side& b) {
    return std::tie(a.Key, a.Minute, a.Qso) < std::tie(b.Key, b.Minute, b.Qso);
  });
  for (std::size_t k = 1; k < ySide_.size(); ++k) {
    if (ySide_[k].Key == ySide_[k - 1].Key) state_[ySide_[k].Qso] |= kDupeBit;
  }
}

// Pairs A's QSOs naming B (xs) with B's QSOs naming A (ys), both in line order, one to one,
// closest in time first; at equal time apart A's earlier line first, then B's earlier line.
void CrossCheck::Match(const Entry* xs, std::size_t nx, const Entry* ys, std::size_t ny) {
  const std::int64_t window = options_.WindowMinutes;
  constexpr std::size_t kFew = 16;
  if (nx > kFew || ny > kFew) {
    MatchMany(xs, nx, ys, ny);
    return;
  }
  // Few QSOs, as nearly always: every candidate pair, sorted, taken in turn.
  std::uint64_t keys[kFew];
  std::int64_t minutes[kFew];
  for (std::size_t j = 0; j < ny; ++j) {
    keys[j] = MatchKey(ys[j]);
    minutes[j] = MinuteOf(ys[j]);
  }
  struct Option {
    std::uint32_t Apart;
    std::uint8_t X, Y;
  };
  Option candidates[kFew * kFew];
  std::size_t count = 0;
  for (std::size_t i = 0; i < nx; ++i) {
    const std::uint64_t key = MatchKey(xs[i]);
    const std::int64_t minute = MinuteOf(xs[i]);
    for (std::size_t j = 0; j < ny; ++j) {
      const std::int64_t apart = Distance(minute, minutes[j]);
      if (keys[j] == key && apart <= window) {
        candidates[count++] = Option{static_cast<std::uint32_t>(apart),
                                     static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j)};
      }
    }
  }
  if (count > 1) {
    std::sort(candidates, candidates + count, [](const Option& a, const Option& b) {
      return std::tie(a.Apart, a.X, a.Y) < std::tie(b.Apart, b.X, b.Y);
    });
  }
  std::uint32_t takenX = 0;
  std::uint32_t takenY = 0;
  for (std::size_t c = 0; c < count; ++c) {
    const Option& candidate = candidates[c];
    if ((takenX >> candidate.X & 1) || (takenY >> candidate.Y & 1)) continue;
    takenX |= 1u << candidate.X;
    takenY |= 1u << candidate.Y;
    Pair(xs[candidate.X].Qso, ys[candidate.Y].Qso);
  }
}

// The same for many QSOs, in n log n: with whole minutes, for each time apart d from 0 to the
// window, each free x in line order takes the free y exactly d away with the earliest line.
void CrossCheck::MatchMany(const Entry* xs, std::size_t nx, const Entry* ys, std::size_t ny) {
  const std::int64_t window = options_.WindowMinutes;
  ySide_.clear();
  for (std::size_t k = 0; k < ny; ++k)
    ySide_.push_back(Side{MatchKey(ys[k]), MinuteOf(ys[k]), ys[k].Qso});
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

  scratch_.clear();
  for (std::size_t i = 0; i < nx; ++i)
    scratch_.push_back(static_cast<std::uint32_t>(i));
  std::size_t freeY = ny;
  for (std::int64_t d = 0; d <= window && !scratch_.empty() && freeY > 0; ++d) {
    std::size_t kept = 0;
    for (const std::uint32_t i : scratch_) {
      const std::uint64_t key = MatchKey(xs[i]);
      const std::int64_t minute = MinuteOf(xs[i]);
      std::uint32_t best = freeY > 0 ? freeAt(key, minute - d) : static_cast<std::uint32_t>(ny);
      if (d > 0 && freeY > 0) {
        const std::uint32_t later = freeAt(key, minute + d);
        if (later < ny && (best == ny || ySide_[later].Qso < ySide_[best].Qso)) best = later;
      }
      if (best < ny) {
        yNext_[best] = best + 1;
        --freeY;
        Pair(xs[i].Qso, ySide_[best].Qso);
      } else {
        scratch_[kept++] = i;
      }
    }
    scratch_.resize(kept);
  }
}

void CrossCheck::Do(const Job& job) {
  const Entry* xs = byWorked_.data() + job.X;
  const std::size_t nx = job.XEnd - job.X;
  MarkDupes(xs, nx);
  switch (job.What) {
    case Job::kDupes:
      break;
    case Job::kOwnCall:
      // A log never pairs with itself.
      for (std::size_t i = 0; i < nx; ++i) {
        SetClass(xs[i].Qso, XcClass::kNotInLog);
        state_[xs[i].Qso] |= kOwnCallBit;
      }
      break;
    case Job::kPair:
      Match(xs, nx, byWorked_.data() + job.Y, job.YEnd - job.Y);
      break;
  }
}

bool CrossCheck::GroupByWorked(const std::function<bool()>& stop) {
  // The QSOs naming each call were counted as they were added; those of the logs that take no
  // part (few) are taken off.
  const std::size_t textCount = texts_.Count();
  bucketStart_.assign(textCount + 1, 0);
  std::copy(
      workedCount_.begin(),
      workedCount_.begin() + static_cast<std::ptrdiff_t>(std::min(textCount, workedCount_.size())),
      bucketStart_.begin() + 1);
  std::size_t taking = 0;
  for (const Log& log : logs_) {
    if (log.TakesPart) {
      taking += log.QsoCount;
      continue;
    }
    for (std::size_t q = log.FirstQso; q < log.FirstQso + log.QsoCount; ++q)
      --bucketStart_[texts_.Folded(At(q).Worked) + 1];
  }
  if (stop()) return false;
  for (std::size_t f = 0; f < textCount; ++f)
    bucketStart_[f + 1] += bucketStart_[f];
  byWorked_.clear();
  byWorked_.resize(taking);
  std::vector<std::uint32_t> next(bucketStart_.begin(), bucketStart_.end() - 1);
  for (const Log& log : logs_) {
    if (!log.TakesPart) continue;
    for (std::size_t q = log.FirstQso; q < log.FirstQso + log.QsoCount; ++q) {
      const Record& record = At(q);
      byWorked_[next[texts_.Folded(record.Worked)]++] =
          Entry{static_cast<std::uint32_t>(q), (record.LogBand & 7) << 29 | record.Stamp};
    }
  }
  return !stop();
}

// Each station's group (the QSOs naming it) in the order of the logs, log by log: a log read
// before it names it in [X, XEnd), and its own QSOs naming that log follow, in that log's group,
// from where the last look there ended.
bool CrossCheck::MatchStations(const std::function<bool()>& stop) {
  std::vector<std::uint32_t> cursor(logs_.size(), 0);
  for (std::size_t l = 0; l < logs_.size(); ++l)
    if (logs_[l].TakesPart) cursor[l] = bucketStart_[logs_[l].Folded];
  // The station's group split by the log naming it: [Start, next's Start) named by Log.
  struct Run {
    std::uint32_t Start, Log;
  };
  std::vector<Run> runs;
  // The other side of each pair lies anywhere in byWorked_: it is asked for a few runs ahead.
  constexpr std::size_t kAhead = 8;
  for (std::uint32_t station = 0; station < logs_.size(); ++station) {
    if (station % 1024 == 1023 && stop()) return false;
    const Log& log = logs_[station];
    if (!log.TakesPart) continue;
    const std::uint32_t end = bucketStart_[log.Folded + 1];
    runs.clear();
    for (std::uint32_t k = bucketStart_[log.Folded]; k < end;) {
      const std::uint32_t named = LogIndexOf(byWorked_[k].Qso);
      const std::uint32_t limit = firstQso_[named + 1];
      runs.push_back(Run{k, named});
      ++k;
      while (k < end && byWorked_[k].Qso < limit)
        ++k;
    }
    runs.push_back(Run{end, 0});
    for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
#if defined(__GNUC__)
      if (r + kAhead + 1 < runs.size() && runs[r + kAhead].Log < station)
        __builtin_prefetch(byWorked_.data() + cursor[runs[r + kAhead].Log]);
#endif
      const std::uint32_t k = runs[r].Start;
      const std::uint32_t j = runs[r + 1].Start;
      const std::uint32_t named = runs[r].Log;
      if (named == station) {
        Do(Job{k, j, 0, 0, Job::kOwnCall});
      } else if (named < station) {
        const std::uint32_t groupEnd = bucketStart_[logs_[named].Folded + 1];
        std::uint32_t c = cursor[named];
        while (c < groupEnd && byWorked_[c].Qso < firstQso_[station])
          ++c;
        const std::uint32_t from = c;
        while (c < groupEnd && byWorked_[c].Qso < firstQso_[station + 1])
          ++c;
        cursor[named] = c;
        if (from < c) {
          Do(Job{k, j, from, c, Job::kPair});
        } else if (j - k > 1) {
          Do(Job{k, j, 0, 0, Job::kDupes});
        }
      } else if (j - k > 1) {
        Do(Job{k, j, 0, 0, Job::kDupes});
      }
    }
  }
  // The groups of calls no log has: dupes only.
  for (std::size_t f = 0; f + 1 < bucketStart_.size(); ++f) {
    if (station_[f] != kNoLog || bucketStart_[f + 1] - bucketStart_[f] < 2) continue;
    const std::uint32_t end = bucketStart_[f + 1];
    for (std::uint32_t k = bucketStart_[f]; k < end;) {
      const std::uint32_t limit = firstQso_[LogIndexOf(byWorked_[k].Qso) + 1];
      std::uint32_t j = k + 1;
      while (j < end && byWorked_[j].Qso < limit)
        ++j;
      if (j - k > 1) Do(Job{k, j, 0, 0, Job::kDupes});
      k = j;
    }
  }
  return true;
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
  station_.assign(texts_.Count(), kNoLog);
  firstQso_.clear();
  for (std::size_t l = 0; l < logs_.size(); ++l) {
    Log& log = logs_[l];
    firstQso_.push_back(log.FirstQso);
    log.TakesPart = false;
    log.Counts = XcCounts();
    if (log.Call == TextPool::kNone || station_[log.Folded] != kNoLog) continue;
    station_[log.Folded] = static_cast<std::uint32_t>(l);
    log.TakesPart = true;
  }
  firstQso_.push_back(static_cast<std::uint32_t>(n));
  // The last log with a QSO at or before each block's start, and after the last block the last log.
  logOfBlock_.clear();
  for (std::size_t block = 0, log = 0; block <= (n >> kBlockBits); ++block) {
    while (log + 1 < logs_.size() && firstQso_[log + 1] <= (block << kBlockBits))
      ++log;
    logOfBlock_.push_back(static_cast<std::uint32_t>(log));
  }
  logOfBlock_.push_back(static_cast<std::uint32_t>(logs_.empty() ? 0 : logs_.size() - 1));

  const bool done = GroupByWorked(stop) && MatchStations(stop) && FindBusted(stop);
  if (done) {
    ClassRest();
    ClassPaired();
    Count();
  }
  std::vector<Entry>().swap(byWorked_);
  std::vector<std::uint32_t>().swap(bucketStart_);
  std::vector<std::uint32_t>().swap(station_);
  std::vector<std::uint32_t>().swap(firstQso_);
  std::vector<std::uint32_t>().swap(logOfBlock_);
  std::vector<std::uint32_t>().swap(pending_);
  return done;
}

// A's unmatched QSO naming B against C's unmatched QSOs naming A, for each station C within two
// edits of B: all candidates of the run are taken in one order, each QSO in at most one pair.
bool CrossCheck::FindBusted(const std::function<bool()>& stop) {
  pending_.clear();
  for (const Log& log : logs_) {
    if (!log.TakesPart) continue;
    for (std::uint32_t q = log.FirstQso; q < log.FirstQso + log.QsoCount; ++q)
      if ((state_[q] & kClassMask) == kPending && other_[q] == kNoQso) pending_.push_back(q);
  }
  if (stop()) return false;
  // The unmatched QSOs grouped by folded worked call, in the run's order within a group.
  const std::size_t textCount = texts_.Count();
  std::vector<std::uint32_t> groupStart(textCount + 1, 0);
  for (const std::uint32_t q : pending_)
    ++groupStart[texts_.Folded(At(q).Worked) + 1];
  for (std::size_t f = 0; f < textCount; ++f)
    groupStart[f + 1] += groupStart[f];
  std::vector<std::uint32_t> grouped(pending_.size());
  {
    std::vector<std::uint32_t> next(groupStart.begin(), groupStart.end() - 1);
    for (const std::uint32_t q : pending_)
      grouped[next[texts_.Folded(At(q).Worked)]++] = q;
  }

  const std::int64_t window = options_.WindowMinutes;
  std::vector<Candidate> candidates;
  std::vector<Side> named;
  std::size_t mine = 0;
  for (std::uint32_t a = 0; a < logs_.size(); ++a) {
    if (a % 1024 == 1023 && stop()) return false;
    const Log& log = logs_[a];
    const std::size_t mineEnd = static_cast<std::size_t>(
        std::lower_bound(pending_.begin() + static_cast<std::ptrdiff_t>(mine), pending_.end(),
                         log.FirstQso + log.QsoCount) -
        pending_.begin());
    const std::size_t mineBegin = mine;
    mine = mineEnd;
    if (!log.TakesPart || mineBegin == mineEnd) continue;
    named.clear();
    for (std::uint32_t k = groupStart[log.Folded]; k < groupStart[log.Folded + 1]; ++k)
      named.push_back(Side{MatchKey(grouped[k]), StampOf(grouped[k]).Minute, grouped[k]});
    if (named.empty()) continue;
    std::sort(named.begin(), named.end(), [](const Side& x, const Side& y) {
      return std::tie(x.Key, x.Minute, x.Qso) < std::tie(y.Key, y.Minute, y.Qso);
    });
    for (std::size_t p = mineBegin; p < mineEnd; ++p) {
      const std::uint32_t q = pending_[p];
      const TextPool::Id worked = texts_.Folded(At(q).Worked);
      const std::uint64_t key = MatchKey(q);
      const std::int64_t minute = StampOf(q).Minute;
      auto it =
          std::lower_bound(named.begin(), named.end(), std::make_pair(key, minute - window),
                           [](const Side& s, const std::pair<std::uint64_t, std::int64_t>& t) {
                             return std::tie(s.Key, s.Minute) < std::tie(t.first, t.second);
                           });
      for (; it != named.end() && it->Key == key && it->Minute <= minute + window; ++it) {
        const std::uint32_t c = LogIndexOf(it->Qso);
        const TextPool::Id station = logs_[c].Folded;
        if (station == worked) continue;
        const int edits = EditDistanceWithin2(texts_.Text(station), texts_.Text(worked));
        if (edits > 2) continue;
        candidates.push_back(Candidate{static_cast<std::uint32_t>(Distance(it->Minute, minute)),
                                       static_cast<std::uint32_t>(edits), c, q, it->Qso});
      }
    }
  }
  if (candidates.empty()) return true;

  // C's call in byte order of its upper-cased text: its rank among the stations' calls.
  std::vector<std::uint32_t> stations;
  for (std::size_t l = 0; l < logs_.size(); ++l)
    if (logs_[l].TakesPart) stations.push_back(static_cast<std::uint32_t>(l));
  std::sort(stations.begin(), stations.end(), [this](std::uint32_t x, std::uint32_t y) {
    return texts_.Text(logs_[x].Folded) < texts_.Text(logs_[y].Folded);
  });
  std::vector<std::uint32_t> rankOfLog(logs_.size(), 0);
  for (std::size_t r = 0; r < stations.size(); ++r)
    rankOfLog[stations[r]] = static_cast<std::uint32_t>(r);
  for (Candidate& candidate : candidates)
    candidate.CallRank = rankOfLog[candidate.CallRank];
  if (stop()) return false;

  std::sort(candidates.begin(), candidates.end());
  for (const Candidate& candidate : candidates) {
    if (other_[candidate.Q] != kNoQso || other_[candidate.C] != kNoQso) continue;
    Pair(candidate.Q, candidate.C);
    SetClass(candidate.Q, XcClass::kBustedCall);
  }
  return true;
}

// What is left: not in log when the station worked sent a log, else unique or unverified.
void CrossCheck::ClassRest() {
  for (const std::uint32_t q : pending_) {
    if ((state_[q] & kClassMask) != kPending || other_[q] != kNoQso) continue;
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

void CrossCheck::Count() {
  for (Log& log : logs_) {
    XcCounts& counts = log.Counts;
    if (!log.TakesPart) {
      counts.NotChecked = log.QsoCount;
      totals_ += counts;
      continue;
    }
    counts.Checked = log.QsoCount;
    std::size_t byClass[8] = {};
    for (std::size_t q = log.FirstQso; q < log.FirstQso + log.QsoCount; ++q) {
      ++byClass[state_[q] & kClassMask];
      counts.Dupes += (state_[q] & kDupeBit) ? 1 : 0;
    }
    counts.Confirmed = byClass[static_cast<int>(XcClass::kConfirmed)];
    counts.Exchange = byClass[static_cast<int>(XcClass::kExchange)];
    counts.NotInLog = byClass[static_cast<int>(XcClass::kNotInLog)];
    counts.BustedCall = byClass[static_cast<int>(XcClass::kBustedCall)];
    counts.Unique = byClass[static_cast<int>(XcClass::kUnique)];
    counts.Unverified = byClass[static_cast<int>(XcClass::kUnverified)];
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
      return "received " + ExchangeText(mine.Received[0]) + " " + ExchangeText(mine.Received[1]) +
             ", sent " + ExchangeText(theirs.Sent[0]) + " " + ExchangeText(theirs.Sent[1]);
    }
    case XcClass::kBustedCall:
      return "correct call " + std::string(LogCall(LogOf(other)));
    default:
      return {};
  }
}

std::size_t CrossCheck::MemoryBytes() const {
  return chunks_.size() * (sizeof(Record) << kChunkBits) + texts_.MemoryBytes() +
         stampKeys_.MemoryBytes() + modes_.MemoryBytes() + stamps_.capacity() * sizeof(Stamp) +
         stampOfKey_.capacity() * 4 + workedCount_.capacity() * 4 +
         usualStamps_.capacity() * sizeof(usualStamps_[0]) + logs_.capacity() * sizeof(Log) +
         state_.capacity() + other_.capacity() * 4 + station_.capacity() * 4 +
         byWorked_.capacity() * sizeof(Entry) + bucketStart_.capacity() * 4 +
         firstQso_.capacity() * 4 + pending_.capacity() * 4;
}

}  // namespace harvane
