// SPDX-License-Identifier: GPL-3.0-or-later
#include "contest_sim.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace harvane::bench {
namespace {

namespace fs = std::filesystem;

// Band indexes 0 to 5 follow this order in every table; the weights add up to 100, so each is the
// percent of QSOs drawn on that band.
constexpr int kBands[6] = {160, 80, 40, 20, 15, 10};
constexpr int kBandWeights[6] = {4, 14, 26, 30, 16, 10};
// Inclusive kHz ranges per band. AssignLines draws each side's frequency uniformly from the CW or
// the phone range of the QSO's band.
constexpr int kCwSegment[6][2] = {{1801, 1840},   {3501, 3600},   {7001, 7060},
                                  {14001, 14070}, {21001, 21070}, {28001, 28070}};
constexpr int kPhoneSegment[6][2] = {{1840, 1999},   {3600, 3999},   {7060, 7299},
                                     {14150, 14349}, {21200, 21449}, {28300, 29699}};
// The periods in minutes from 2011-08-20 00:00, both ends included.
constexpr int kPeriodFirst[3] = {12 * 60, 20 * 60, 28 * 60};
// Indexed by period minus one, because Contact.Period holds 1 to 3.
constexpr int kPeriodLast[3] = {15 * 60 + 59, 23 * 60 + 59, 31 * 60 + 59};
// A log's clock is off by 2 or 3 minutes either way; a QSO's true minute keeps far enough inside
// its period that every logged time stays in it.
constexpr int kMaxOffset = 3;
// Example for the first period: true minutes run from 720 + 5 = 725 to 959 - 5 = 954. With an
// offset of 3 and a late minute, the logged times stay within 722 to 958.
constexpr int kMargin = kMaxOffset + 2;
// The busiest log: about three QSOs a minute through the whole contest.
constexpr double kMostQsos = 2000;

// Weight is relative to the other entries; RandomCall draws a prefix with chance Weight over the
// table's total.
struct Prefix {
  const char* Text;
  int Weight;
};
constexpr Prefix kPrefixes[] = {
    {"K", 14}, {"W", 14}, {"N", 9},  {"AA", 2}, {"KB", 2}, {"KD", 2}, {"WA", 2}, {"VE", 4},
    {"VA", 1}, {"DL", 8}, {"DK", 3}, {"DJ", 2}, {"G", 4},  {"M", 2},  {"F", 3},  {"I", 3},
    {"IK", 2}, {"EA", 3}, {"ON", 2}, {"PA", 2}, {"OK", 2}, {"OM", 1}, {"SP", 3}, {"HA", 1},
    {"S5", 1}, {"9A", 1}, {"YU", 1}, {"LZ", 1}, {"YO", 1}, {"UA", 3}, {"UR", 2}, {"OH", 2},
    {"SM", 2}, {"LA", 1}, {"OZ", 1}, {"JA", 5}, {"JH", 2}, {"VK", 2}, {"ZL", 1}, {"PY", 2},
    {"LU", 1}, {"CE", 1}, {"ZS", 1}, {"4X", 1}, {"HL", 1}, {"BY", 1},
};

// Every draw comes from one engine seeded by the plan. The order of the calls therefore fixes
// every output byte, and reordering any draw changes the contest.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // n must be nonzero. The result is the engine value modulo n.
  std::uint64_t Below(std::uint64_t n) { return engine_() % n; }
  // Takes the top 53 bits of a draw and scales them into [0, 1).
  double Unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }
  // Box–Muller transform. Clamping u keeps log(0) out.
  double Normal() {
    const double u = std::max(Unit(), 1e-300);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * Unit());
  }
  // Walks the weights, subtracting each one until the pick falls inside an entry. Example with
  // kBandWeights and pick 20: 20 is not below 4, so pick becomes 16; 16 is not below 14, so pick
  // becomes 2; 2 is below 26, so index 2 is returned.
  int Weighted(const int* weights, int n) {
    int total = 0;
    for (int i = 0; i < n; ++i)
      total += weights[i];
    int pick = static_cast<int>(Below(static_cast<std::uint64_t>(total)));
    for (int i = 0; i < n; ++i) {
      if (pick < weights[i]) return i;
      pick -= weights[i];
    }
    return n - 1;
  }
  template <typename T>
  void Shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i)
      std::swap(items[i - 1], items[Below(i)]);
  }

 private:
  std::mt19937_64 engine_;
};

// Stations below loggers_ send logs; the rest are on the air only. Call is unique across all
// stations and busts.
struct Station {
  std::string Call;
  // Only stations made in the first loop of MakeStations set this.
  bool Logs = false;
  int Offset = 0;          // minutes its clock is off
  bool Padded = false;     // writes serial numbers with three digits at least
  bool LowerCase = false;  // writes worked calls in lower case
  bool SsbWord = false;    // writes phone as SSB rather than PH
  // Chooses one of LogText's three QSO line formats.
  int Layout = 0;
  // Holds a lognormal weight until MakeStations scales it into the expected number of minute slots
  // the station fills.
  double Qsos = 0;
  std::string Path;  // of its log, relative to the log folder
  // Used only for stations without a log, by AssignLines.
  std::uint32_t NextSerial = 1;
};

enum Fault : std::uint8_t { kNoFault, kMissing, kBusted, kExchange };

// One QSO between two stations. Side 0 always sends a log; side 1 may be a station without one.
struct Contact {
  std::uint32_t Station[2];  // side 0 always sends a log
  std::int32_t Minute;       // the true minute
  std::uint8_t Band, Mode, Period;
  std::uint8_t Late = 0;  // bit s: side s logs it a minute later
  // At most one fault per QSO. Faults are set only on QSOs between two logs that are neither dupes
  // nor kept originals.
  std::uint8_t Fault = kNoFault;
  // Meaningful only when Fault is set: the side that leaves out the QSO, busts the call, or
  // miscopies the serial.
  std::uint8_t FaultSide = 0;
  bool Dupe = false;
  bool Kept = false;       // an original of a dupe: no fault of its own
  std::int32_t Extra = 0;  // busted: index of the busted call; exchange: serial error
  std::uint32_t Serial[2] = {0, 0};
  std::uint32_t Line[2] = {0, 0};  // 0: not in that side's log
  // Each side's frequency is drawn separately, so the two logs usually disagree within the
  // segment.
  std::uint16_t KHz[2] = {0, 0};
  // Says only whether a missing fault hides it; whether the station sends a log at all is checked
  // separately.
  bool Logged(int side) const { return !(Fault == kMissing && FaultSide == side); }
};

// A set of 64-bit keys with open addressing; key 0 is never stored.
class KeySet {
 public:
  // The table size is a power of two, at least 1024 and at least twice the expected count, so
  // masking replaces the modulo. Example: 3000 expected gives 1024, 2048, 4096 and then 8192.
  explicit KeySet(std::size_t expected) {
    std::size_t size = 1024;
    while (size < 2 * expected)
      size *= 2;
    slots_.assign(size, 0);
  }
  bool Insert(std::uint64_t key) {
    // Doubles before the table would pass half full. That keeps an empty slot for Put's probe to
    // stop at.
    if (2 * (count_ + 1) > slots_.size()) Grow();
    return Put(slots_, key);
  }

 private:
  // Mixes the high bits into the low ones before masking, since the packed keys differ mostly in
  // high fields.
  static std::size_t Slot(std::uint64_t key, std::size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return key & mask;
  }
  // Linear probing. Returns false when the key is already present; a key of 0 would read as an
  // empty slot.
  bool Put(std::vector<std::uint64_t>& slots, std::uint64_t key) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t s = Slot(key, mask);; s = (s + 1) & mask) {
      if (slots[s] == key) return false;
      if (slots[s] == 0) {
        slots[s] = key;
        // Rehashing into the larger table in Grow moves keys without counting them again.
        if (&slots == &slots_) ++count_;
        return true;
      }
    }
  }
  // Re-puts every stored key into a table twice the size, then takes it over.
  void Grow() {
    std::vector<std::uint64_t> bigger(slots_.size() * 2, 0);
    for (const std::uint64_t key : slots_)
      if (key != 0) Put(bigger, key);
    slots_.swap(bigger);
  }
  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

// Every text two deletions or fewer away from the calls added. Two calls within two edits of any
// kind share such a text, so a call that shares none is more than two edits from them all.
class NearCalls {
 public:
  // Stores the call and every text one or two deletions away from it.
  void Add(const std::string& call) {
    Deletions(call, [this](std::string s) { set_.insert(s); });
  }
  // Near when any deletion text of the call matches a stored one.
  bool Near(const std::string& call) const {
    bool near = false;
    Deletions(call, [this, &near](const std::string& s) { near = near || set_.count(s) > 0; });
    return near;
  }

 private:
  template <typename F>
  static void Deletions(const std::string& call, F each) {
    each(call);
    for (std::size_t i = 0; i < call.size(); ++i) {
      const std::string one = call.substr(0, i) + call.substr(i + 1);
      each(one);
      for (std::size_t j = i; j < one.size(); ++j)
        each(one.substr(0, j) + one.substr(j + 1));
    }
  }
  std::unordered_set<std::string> set_;
};

// Changes only ASCII capitals.
std::string UpperOrLower(std::string text, bool lower) {
  if (lower)
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output must fit the 512-byte buffer; log lines and CSV cells here are far shorter.
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return std::string(buffer, static_cast<std::size_t>(std::max(n, 0)));
}

// Minutes from 24 * 60 onward belong to the second day.
std::string DateOf(int minute) {
  return minute >= 24 * 60 ? "2011-08-21" : "2011-08-20";
}

// Wraps into the day. Example: minute 1685 becomes 245, which prints "0405".
std::string TimeOf(int minute) {
  minute %= 24 * 60;
  return Format("%02d%02d", minute / 60, minute % 60);
}

// One CSV cell: quoted when it holds a separator, a quote or a line end.
std::string Cell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string cell = "\"";
  for (const char c : text) {
    if (c == '"') cell += '"';
    cell += c;
  }
  return cell + "\"";
}

class Contest {
 public:
  // MakeStations draws the calls and habits before scale is applied. The same plan therefore gives
  // the same stations whatever the scale, and only QSO counts vary.
  Contest(const ContestPlan& plan, double scale) : plan_(plan), random_(plan.Seed) {
    MakeStations(scale);
  }

  void Generate();
  // Side 0 is counted unless its side is missing; side 1 is counted only when that station also
  // sends a log.
  std::uint64_t CountLines() const {
    std::uint64_t lines = 0;
    for (const Contact& c : contacts_)
      lines += (c.Logged(0) ? 1 : 0) + (stations_[c.Station[1]].Logs && c.Logged(1) ? 1 : 0);
    return lines;
  }
  ContestCounts Write(const std::string& logDir, const std::string& truthPath);

 private:
  std::string RandomCall(bool far);
  void MakeStations(double scale);
  std::uint32_t AddFarStation();
  void Pair(int minute, int period, std::vector<std::uint32_t>& slots, KeySet& worked);
  void AddDupes();
  void AddUniques();
  void InjectFaults();
  bool KeptApart(const Contact& c);
  std::string Bust(const std::string& call);
  void AssignLines();
  std::string SerialText(std::uint32_t station, std::uint32_t serial) const {
    return stations_[station].Padded ? Format("%03u", serial) : std::to_string(serial);
  }
  std::string ModeText(std::uint32_t station, int mode) const;
  std::string Rst(int mode) const { return mode == 0 ? "599" : "59"; }
  std::string WorkedText(const Contact& c, int side) const;
  std::uint32_t ReceivedSerial(const Contact& c, int side) const;
  std::string LogText(std::uint32_t station, std::uint64_t& lines);

  ContestPlan plan_;
  Random random_;
  std::vector<Station> stations_;
  std::uint32_t loggers_ = 0;
  std::unordered_set<std::string> calls_;
  NearCalls near_;
  std::vector<Contact> contacts_;
  std::vector<std::string> busts_;
  // Per log, the contacts (index * 2 + side) in its log's order.
  std::vector<std::vector<std::uint64_t>> logLines_;
  // Per log and band, the true minutes of faults that leave a QSO unpaired.
  std::vector<std::vector<std::int32_t>> faultMinutes_;
  std::uint64_t injected_[5] = {};  // missing, busted, exchange, dupes, uniques
};

// A call is a weighted prefix, one digit and a suffix. Drawing repeats until the call is unused; a
// far call must also be more than two edits from every log's call. The static weights are refilled
// on every call.
std::string Contest::RandomCall(bool far) {
  static int weights[std::size(kPrefixes)];
  for (std::size_t i = 0; i < std::size(kPrefixes); ++i)
    weights[i] = kPrefixes[i].Weight;
  // Logs' suffixes use A to M, far calls N to Z, so that a far call is rarely refused.
  for (;;) {
    std::string call = kPrefixes[random_.Weighted(weights, std::size(kPrefixes))].Text;
    call += static_cast<char>('0' + random_.Below(10));
    // A log's suffix has 1 letter with chance 0.05, 2 letters with 0.95 × 0.4 = 0.38, and
    // otherwise 3. Far calls always get 3.
    const int length = far ? 3 : (random_.Chance(0.05) ? 1 : random_.Chance(0.4) ? 2 : 3);
    for (int i = 0; i < length; ++i)
      call += static_cast<char>((far ? 'N' : 'A') + random_.Below(13));
    if (calls_.count(call) || (far && near_.Near(call))) continue;
    calls_.insert(call);
    return call;
  }
}

// The log stations must be made first: the indexes below loggers_ and their entries in near_ are
// relied on by every later step.
void Contest::MakeStations(double scale) {
  const int logs = plan_.Logs;
  // With the defaults, 8000 × 0.25 gives 2000 stations without a log.
  const int others = static_cast<int>(std::lround(logs * plan_.NonLoggers));
  for (int i = 0; i < logs; ++i) {
    Station s;
    s.Call = RandomCall(false);
    s.Logs = true;
    if (random_.Chance(plan_.ClockOff)) {
      s.Offset = (random_.Chance(0.5) ? 2 : 3) * (random_.Chance(0.5) ? 1 : -1);
    }
    s.Padded = random_.Chance(0.4);
    s.LowerCase = random_.Chance(0.02);
    s.SsbWord = random_.Chance(0.3);
    s.Layout = static_cast<int>(random_.Below(3));
    s.Qsos = std::exp(random_.Normal());
    s.Path = (random_.Chance(0.05) ? "late/" : "") + s.Call + ".log";
    near_.Add(s.Call);
    stations_.push_back(std::move(s));
  }
  loggers_ = static_cast<std::uint32_t>(stations_.size());
  for (int i = 0; i < others; ++i) {
    Station s;
    s.Call = RandomCall(true);
    s.Qsos = std::exp(random_.Normal());
    stations_.push_back(std::move(s));
  }
  // Logs share the lines aimed at (the busiest held at the most a log makes); the stations
  // without a log make about a sixth of an average log's QSOs.
  const double perLog = static_cast<double>(plan_.QsoLines) / std::max(logs, 1) * scale;
  double factor = perLog;
  // The kMostQsos cap stops the sum from growing linearly with factor. Four rounds of rescaling
  // bring the capped sum near perLog × logs.
  for (int round = 0; round < 4; ++round) {
    double sum = 0;
    for (std::uint32_t s = 0; s < loggers_; ++s)
      sum += std::min(stations_[s].Qsos * factor, kMostQsos);
    factor *= perLog * logs / std::max(sum, 1.0);
  }
  for (std::uint32_t s = 0; s < stations_.size(); ++s) {
    Station& st = stations_[s];
    // Stations without a log are capped at a quarter of the busiest log, that is 500.
    st.Qsos = s < loggers_ ? std::min(st.Qsos * factor, kMostQsos)
                           : std::min(st.Qsos * perLog / 6, kMostQsos / 4);
  }
  logLines_.resize(loggers_);
  // Indexed station × 6 + band. Only logs need entries, because faults go only on QSOs between two
  // logs.
  faultMinutes_.resize(static_cast<std::size_t>(loggers_) * 6);
}

// Has no log and no Qsos, so it appears only in the QSO that AddUniques builds with it.
std::uint32_t Contest::AddFarStation() {
  Station s;
  s.Call = RandomCall(true);
  stations_.push_back(std::move(s));
  return static_cast<std::uint32_t>(stations_.size() - 1);
}

// Pairs neighbours in the shuffled slot list. An odd last station stays unpaired, and every
// skipped pair simply loses those QSOs.
void Contest::Pair(int minute, int period, std::vector<std::uint32_t>& slots, KeySet& worked) {
  random_.Shuffle(slots);
  for (std::size_t i = 0; i + 1 < slots.size(); i += 2) {
    std::uint32_t a = slots[i];
    std::uint32_t b = slots[i + 1];
    // The same station can fill two slots of one minute.
    if (a == b) continue;
    // Puts a log on side 0; if neither station sends one, the pair is dropped.
    if (!stations_[a].Logs) std::swap(a, b);
    if (!stations_[a].Logs) continue;
    // Two clocks off could be more than the window apart: such pairs do not meet.
    if (stations_[b].Logs && stations_[a].Offset != 0 && stations_[b].Offset != 0) continue;
    Contact c{};
    c.Station[0] = a;
    c.Station[1] = b;
    c.Minute = minute;
    c.Band = static_cast<std::uint8_t>(random_.Weighted(kBandWeights, 6));
    c.Mode = random_.Chance(0.6) ? 0 : 1;
    c.Period = static_cast<std::uint8_t>(period);
    // Each pair works each other once per band, mode and period; the dupes come later.
    const std::uint64_t key = static_cast<std::uint64_t>(std::min(a, b) + 1) << 36 |
                              static_cast<std::uint64_t>(std::max(a, b)) << 8 |
                              static_cast<std::uint64_t>(c.Band) << 4 | c.Mode << 2 | c.Period;
    // Adding one to the lower index keeps the key nonzero, as KeySet requires. The higher index
    // takes bits 8 to 35, the band bits 4 to 6, the mode bit 2 and the period bits 0 and 1, which
    // stays unique while indexes fit 28 bits. False means the pair already worked on that band,
    // mode and period.
    if (!worked.Insert(key)) continue;
    // Each side independently logs a minute late with chance 0.25.
    c.Late =
        static_cast<std::uint8_t>((random_.Chance(0.25) ? 1 : 0) | (random_.Chance(0.25) ? 2 : 0));
    contacts_.push_back(c);
  }
}

// The steps run in a fixed order: dupes first, then uniques, whose count uses the lines including
// dupes, then faults, which skip dupes and kept originals.
void Contest::Generate() {
  // Each station's QSOs fall on random minutes of the periods; each minute pairs the stations
  // that are on the air then.
  std::vector<int> minutes;
  std::vector<int> periodOf;
  for (int p = 0; p < 3; ++p) {
    // Each period gives 240 - 2 × 5 = 230 usable minutes, 690 in all.
    for (int m = kPeriodFirst[p] + kMargin; m <= kPeriodLast[p] - kMargin; ++m) {
      minutes.push_back(m);
      periodOf.push_back(p + 1);
    }
  }
  std::vector<std::vector<std::uint32_t>> slots(minutes.size());
  double total = 0;
  for (std::uint32_t s = 0; s < stations_.size(); ++s) {
    // Randomised rounding: a Qsos of 2.3 gives 3 slots with chance 0.3 and otherwise 2.
    const auto n = static_cast<std::uint64_t>(stations_[s].Qsos + random_.Unit());
    total += static_cast<double>(n);
    for (std::uint64_t k = 0; k < n; ++k)
      slots[random_.Below(minutes.size())].push_back(s);
  }
  // Each contact uses two slots, hence about half the slots as keys and contacts.
  KeySet worked(static_cast<std::size_t>(total / 2) + 1024);
  contacts_.reserve(static_cast<std::size_t>(total / 2 * 1.02) + 1024);
  for (std::size_t i = 0; i < minutes.size(); ++i) {
    Pair(minutes[i], periodOf[i], slots[i], worked);
    // Frees the minute's slot list once it is paired.
    std::vector<std::uint32_t>().swap(slots[i]);
  }
  AddDupes();
  AddUniques();
  InjectFaults();
}

void Contest::AddDupes() {
  // Only the contacts made by Pair are candidates; dupes appended in this loop are not visited.
  const std::size_t first = contacts_.size();
  for (std::size_t i = 0; i < first; ++i) {
    Contact& c = contacts_[i];
    // Only QSOs between two logs get dupes.
    if (!stations_[c.Station[1]].Logs || !random_.Chance(plan_.Dupe)) continue;
    // Far enough after the first that the pairs cannot cross.
    const int later = c.Minute + 2 * plan_.WindowMinutes + 2 * kMaxOffset + 4 +
                      static_cast<int>(random_.Below(40));
    // A dupe that would leave the period's margin is dropped, and its original stays an ordinary
    // QSO.
    if (later > kPeriodLast[c.Period - 1] - kMargin) continue;
    // A kept original and its dupe both stay fault-free, so they differ only in minute and the
    // dupe flag.
    c.Kept = true;
    Contact dupe = c;
    dupe.Minute = later;
    dupe.Dupe = true;
    dupe.Kept = false;
    contacts_.push_back(dupe);
    ++injected_[3];
  }
}

void Contest::AddUniques() {
  const auto count =
      static_cast<std::uint64_t>(std::llround(plan_.Unique * static_cast<double>(CountLines())));
  for (std::uint64_t i = 0; i < count; ++i) {
    // With a log that is on the air at that minute: the logger of a random QSO.
    const Contact& near = contacts_[random_.Below(contacts_.size())];
    Contact c{};
    c.Station[0] = near.Station[0];
    // A fresh station named by this QSO alone, so Write counts it once and classes the line
    // "unique".
    c.Station[1] = AddFarStation();
    c.Minute = near.Minute;
    c.Period = near.Period;
    c.Band = static_cast<std::uint8_t>(random_.Weighted(kBandWeights, 6));
    c.Mode = random_.Chance(0.6) ? 0 : 1;
    contacts_.push_back(c);
    ++injected_[4];
  }
}

// A fault that leaves a QSO unpaired is kept apart from every other such fault of both logs on
// the band, so that no busted-call candidate can form between two faults.
bool Contest::KeptApart(const Contact& c) {
  // The same gap AddDupes uses between an original and its dupe.
  const int apart = 2 * plan_.WindowMinutes + 2 * kMaxOffset + 4;
  for (const std::uint32_t s : c.Station) {
    // Checks both stations' earlier faults on this band; all minutes are true minutes.
    for (const std::int32_t m : faultMinutes_[s * 6 + c.Band])
      if (std::abs(m - c.Minute) <= apart) return false;
  }
  // Records the minute for both stations only once the fault is accepted.
  for (const std::uint32_t s : c.Station)
    faultMinutes_[s * 6 + c.Band].push_back(c.Minute);
  return true;
}

// Makes one edit with chance 0.8, otherwise two. Each edit replaces, deletes (only while longer
// than 3), inserts, or swaps neighbours. Results equal to the call or to any known call are drawn
// again.
std::string Contest::Bust(const std::string& call) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (;;) {
    std::string bust = call;
    const int edits = random_.Chance(0.8) ? 1 : 2;
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random_.Below(bust.size());
      const char any = kChars[random_.Below(36)];
      switch (random_.Below(4)) {
        case 0:
          bust[at] = any;
          break;
        case 1:
          if (bust.size() > 3) bust.erase(at, 1);
          break;
        case 2:
          bust.insert(at, 1, any);
          break;
        default:
          if (at + 1 < bust.size()) std::swap(bust[at], bust[at + 1]);
          break;
      }
    }
    // Never a call that is on the air: a bust names nobody else.
    if (bust == call || calls_.count(bust)) continue;
    // Registering the bust keeps later far calls and busts from reusing it.
    calls_.insert(bust);
    return bust;
  }
}

// One draw picks the fault. With the defaults, r below 0.004 is missing, below 0.008 is busted,
// below 0.012 is exchange, and anything else is no fault.
void Contest::InjectFaults() {
  const double any = plan_.Missing + plan_.Busted + plan_.Exchange;
  for (Contact& c : contacts_) {
    if (c.Dupe || c.Kept || !stations_[c.Station[1]].Logs) continue;
    const double r = random_.Unit();
    if (r >= any) continue;
    const std::uint8_t side = static_cast<std::uint8_t>(random_.Below(2));
    if (r < plan_.Missing) {
      // A rejected fault leaves the QSO clean with FaultSide unset. The exchange fault leaves both
      // lines paired and needs no spacing.
      if (!KeptApart(c)) continue;
      c.Fault = kMissing;
      ++injected_[0];
    } else if (r < plan_.Missing + plan_.Busted) {
      if (!KeptApart(c)) continue;
      c.Fault = kBusted;
      c.Extra = static_cast<std::int32_t>(busts_.size());
      // The faulty side writes a bust of the other side's call.
      busts_.push_back(Bust(stations_[c.Station[1 - side]].Call));
      ++injected_[1];
    } else {
      c.Fault = kExchange;
      // A digit off in the serial: one, ten or a hundred too many or too few.
      static constexpr int kErrors[] = {1, -1, 10, -10, 100, 2, -2};
      // The serial errors as listed: plus or minus 1 and 10, plus 100, and plus or minus 2.
      c.Extra = kErrors[random_.Below(std::size(kErrors))];
      ++injected_[2];
    }
    // Stored only when the fault is applied.
    c.FaultSide = side;
  }
}

// Must run once, before LogText. It fills each log's line order, the serials and the frequencies.
void Contest::AssignLines() {
  for (std::uint64_t i = 0; i < contacts_.size(); ++i) {
    Contact& c = contacts_[i];
    for (int side = 0; side < 2; ++side) {
      const Station& s = stations_[c.Station[side]];
      // A missing side gets no line and no serial of its own.
      if (s.Logs && c.Logged(side)) logLines_[c.Station[side]].push_back(i * 2 + side);
      // Both sides get a frequency drawn, whether or not they log.
      const int(&segment)[2] = c.Mode == 0 ? kCwSegment[c.Band] : kPhoneSegment[c.Band];
      c.KHz[side] = static_cast<std::uint16_t>(
          segment[0] + random_.Below(static_cast<std::uint64_t>(segment[1] - segment[0] + 1)));
    }
  }
  for (std::uint32_t s = 0; s < loggers_; ++s) {
    std::vector<std::uint64_t>& lines = logLines_[s];
    // The sort key leaves out the clock offset, which is the same for the whole log and does not
    // change the order.
    const auto logged = [this](std::uint64_t ref) {
      const Contact& c = contacts_[ref / 2];
      return c.Minute + ((c.Late >> (ref % 2)) & 1);
    };
    // A stable sort keeps contacts_ order among QSOs logged in the same minute.
    std::stable_sort(lines.begin(), lines.end(),
                     [&](std::uint64_t x, std::uint64_t y) { return logged(x) < logged(y); });
    std::uint32_t serial = 1;
    for (const std::uint64_t ref : lines)
      contacts_[ref / 2].Serial[ref % 2] = serial++;
  }
  // A station without a log numbers its QSOs as they come.
  for (Contact& c : contacts_) {
    Station& other = stations_[c.Station[1]];
    if (!other.Logs) c.Serial[1] = other.NextSerial++;
  }
}

// CW is always "CW"; phone follows the station's word. Lower case applies to both.
std::string Contest::ModeText(std::uint32_t station, int mode) const {
  const Station& s = stations_[station];
  return UpperOrLower(mode == 0 ? "CW" : (s.SsbWord ? "SSB" : "PH"), s.LowerCase);
}

// The faulty side of a busted QSO writes the stored bust; every other line names the other
// station's real call.
std::string Contest::WorkedText(const Contact& c, int side) const {
  const Station& s = stations_[c.Station[side]];
  const std::string& call = c.Fault == kBusted && c.FaultSide == side
                                ? busts_[static_cast<std::size_t>(c.Extra)]
                                : stations_[c.Station[1 - side]].Call;
  return UpperOrLower(call, s.LowerCase);
}

// Returns what this side copied of the other side's serial. If the error would drop below 1, it is
// added instead. Example: sent 5 with -10 gives 15.
std::uint32_t Contest::ReceivedSerial(const Contact& c, int side) const {
  const std::uint32_t sent = c.Serial[1 - side];
  if (c.Fault != kExchange || c.FaultSide != side) return sent;
  const std::int64_t wrong = static_cast<std::int64_t>(sent) + c.Extra;
  return static_cast<std::uint32_t>(wrong >= 1 ? wrong
                                               : sent + static_cast<std::uint32_t>(-c.Extra));
}

// Adds one to lines per QSO line and stores each QSO's line number in its log into Contact.Line.
std::string Contest::LogText(std::uint32_t station, std::uint64_t& lines) {
  const Station& s = stations_[station];
  std::string text;
  const char* header[] = {"START-OF-LOG: 3.0",
                          "CONTEST: OSTREL-CW-SSB",
                          "CATEGORY-OPERATOR: SINGLE-OP",
                          "CATEGORY-POWER: HIGH",
                          "CATEGORY-ASSISTED: NON-ASSISTED",
                          "CREATED-BY: simulated",
                          "NAME: A. Operator",
                          "EMAIL: op@example.org"};
  text += std::string(header[0]) + "\r\nCALLSIGN: " + s.Call + "\r\n";
  std::uint32_t line = 2;
  for (std::size_t i = 1; i < std::size(header); ++i, ++line)
    text += std::string(header[i]) + "\r\n";
  for (const std::uint64_t ref : logLines_[station]) {
    Contact& c = contacts_[ref / 2];
    const int side = static_cast<int>(ref % 2);
    // The logged minute adds the clock offset and the late minute to the true minute.
    const int minute = c.Minute + s.Offset + ((c.Late >> side) & 1);
    const std::string sent = SerialText(station, c.Serial[side]);
    // Both serials are printed with this log's padding.
    const std::string received = SerialText(station, ReceivedSerial(c, side));
    const std::string own = s.Call;
    const std::string worked = WorkedText(c, side);
    const std::string mode = ModeText(station, c.Mode);
    const std::string rst = Rst(c.Mode);
    switch (s.Layout) {
      case 0:
        text += Format("QSO: %5u %-2s %s %s %-13s %3s %-6s %-13s %3s %-6s\r\n", c.KHz[side],
                       mode.c_str(), DateOf(minute).c_str(), TimeOf(minute).c_str(), own.c_str(),
                       rst.c_str(), sent.c_str(), worked.c_str(), rst.c_str(), received.c_str());
        break;
      case 1:
        text += Format("QSO: %7u %s %s %s %-16s %3s %-5s %-16s %3s %-5s\r\n", c.KHz[side],
                       mode.c_str(), DateOf(minute).c_str(), TimeOf(minute).c_str(), own.c_str(),
                       rst.c_str(), sent.c_str(), worked.c_str(), rst.c_str(), received.c_str());
        break;
      default:
        text += Format("QSO: %u %s %s %s %s %s %s %s %s %s\r\n", c.KHz[side], mode.c_str(),
                       DateOf(minute).c_str(), TimeOf(minute).c_str(), own.c_str(), rst.c_str(),
                       sent.c_str(), worked.c_str(), rst.c_str(), received.c_str());
        break;
    }
    // Write reads these numbers back for the report rows and other_line.
    c.Line[side] = ++line;
    ++lines;
  }
  text += "END-OF-LOG:\r\n";
  return text;
}

// The order is fixed: AssignLines, then every log, whose line numbers the report rows need, and
// finally the report.
ContestCounts Contest::Write(const std::string& logDir, const std::string& truthPath) {
  AssignLines();
  ContestCounts counts;
  // The late folder is made even when no log uses it.
  fs::create_directories(fs::path(logDir) / "late");
  for (std::uint32_t s = 0; s < loggers_; ++s) {
    const std::string text = LogText(s, counts.QsoLines);
    const fs::path path = fs::path(logDir) / stations_[s].Path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
        std::fclose(f) != 0) {
      throw std::runtime_error("cannot write " + path.string());
    }
    counts.LogBytes += text.size();
  }
  counts.Logs = loggers_;
  counts.Missing = injected_[0];
  counts.Busted = injected_[1];
  counts.Exchange = injected_[2];
  counts.Dupes = injected_[3];
  counts.Uniques = injected_[4];
  for (std::uint32_t s = 0; s < loggers_; ++s)
    counts.ClockOffLogs += stations_[s].Offset != 0 ? 1 : 0;

  // Each station without a log: how many lines name it.
  std::vector<std::uint32_t> named(stations_.size(), 0);
  for (const Contact& c : contacts_)
    if (!stations_[c.Station[1]].Logs) ++named[c.Station[1]];

  // Path points into stations_, which Write does not resize.
  struct Row {
    const std::string* Path;
    std::uint32_t Line;
    std::string Text;
  };
  std::vector<Row> rows;
  for (const Contact& c : contacts_) {
    for (int side = 0; side < 2; ++side) {
      const Station& s = stations_[c.Station[side]];
      if (!s.Logs || !c.Logged(side)) continue;
      const Station& other = stations_[c.Station[1 - side]];
      // Paired means the other station also has a line for this QSO.
      const bool paired = other.Logs && c.Logged(1 - side);
      std::string cls = "confirmed";
      std::string detail;
      // Checked in order: no other log, no line in the other log, then this side's busted call and
      // exchange faults. The clean side of a busted or exchange QSO stays confirmed.
      if (!other.Logs) {
        cls = named[c.Station[1 - side]] == 1 ? "unique" : "unverified";
      } else if (!paired) {
        cls = "not in log";
      } else if (c.Fault == kBusted && c.FaultSide == side) {
        cls = "busted call";
        detail = "correct call " + other.Call;
      } else if (c.Fault == kExchange && c.FaultSide == side) {
        cls = "exchange";
        detail = "received " + Rst(c.Mode) + " " +
                 SerialText(c.Station[side], ReceivedSerial(c, side)) + ", sent " + Rst(c.Mode) +
                 " " + SerialText(c.Station[1 - side], c.Serial[1 - side]);
      }
      ++counts.Checked;
      counts.Confirmed += cls == "confirmed";
      counts.ExchangeClass += cls == "exchange";
      counts.NotInLog += cls == "not in log";
      counts.BustedCall += cls == "busted call";
      counts.Unique += cls == "unique";
      counts.Unverified += cls == "unverified";
      counts.DupeFlags += c.Dupe ? 1 : 0;
      // Counters cover every line; rows are written only for lines that are not confirmed or that
      // are dupes.
      if (cls == "confirmed" && !c.Dupe) continue;
      const int minute = c.Minute + s.Offset + ((c.Late >> side) & 1);
      std::string text = Cell(s.Path) + "," + Cell(s.Call) + "," + std::to_string(c.Line[side]) +
                         "," + DateOf(minute) + "," + TimeOf(minute) + "," +
                         std::to_string(kBands[c.Band]) + "," +
                         Cell(ModeText(c.Station[side], c.Mode)) + "," + Cell(WorkedText(c, side)) +
                         "," + cls + "," + (c.Dupe ? "yes" : "no") + "," + Cell(detail) + ",";
      // The other log's path and line appear only when paired; otherwise both cells stay empty.
      if (paired)
        text += Cell(other.Path) + "," + std::to_string(c.Line[1 - side]);
      else
        text += ",";
      rows.push_back(Row{&s.Path, c.Line[side], std::move(text)});
    }
  }
  // Rows run by the log's path, compared as std::string, and then by line.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return *a.Path != *b.Path ? *a.Path < *b.Path : a.Line < b.Line;
  });
  counts.ReportRows = rows.size();
  std::string csv =
      "log,station,line,date,time,band,mode,worked,class,dupe,detail,other_log,other_line\r\n";
  for (const Row& row : rows)
    csv += row.Text + "\r\n";
  std::FILE* f = std::fopen(truthPath.c_str(), "wb");
  if (f == nullptr || std::fwrite(csv.data(), 1, csv.size(), f) != csv.size() ||
      std::fclose(f) != 0) {
    throw std::runtime_error("cannot write " + truthPath);
  }
  return counts;
}

}  // namespace

// Both draws use the same seed, so the second has the same stations; only the slot counts change
// with the scale.
ContestCounts WriteContest(const ContestPlan& plan, const std::string& logDir,
                           const std::string& truthPath) {
  // A first draw shows how many lines the rates give; the second is scaled to the aim.
  double scale = 1.0;
  {
    Contest trial(plan, scale);
    trial.Generate();
    const double lines = static_cast<double>(trial.CountLines());
    // With no lines the scale stays 1.
    if (lines > 0) scale = static_cast<double>(plan.QsoLines) / lines;
  }
  Contest contest(plan, scale);
  contest.Generate();
  return contest.Write(logDir, truthPath);
}

}  // namespace harvane::bench
