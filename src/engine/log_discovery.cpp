#include "engine/log_discovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>

#include "engine/strfcns.h"
#include "platform/files.h"
#include "platform/text.h"

namespace harvane {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// An entry of a directory, and whether it may be a directory (known for sure only when the file
// system tells the kind; otherwise it is looked up).
struct Entry {
  std::string Name;
  bool MaybeDirectory = true;
  friend bool operator<(const Entry& a, const Entry& b) { return a.Name < b.Name; }
};

// The entries of a directory in byte order of their names, "." and ".." left out.
std::vector<Entry> SortedEntries(const std::string& directory) {
  std::vector<Entry> entries;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) return entries;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A plain file or special file is never searched; a link may lead to a directory.
    const bool maybeDirectory =
        entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
    entries.push_back(Entry{std::string(name), maybeDirectory});
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Only a regular file, or a link to one, can be a log. Tested on the path as found, because the
// file date is taken from the path cut at 260 characters, which may name another file.
bool IsRegularFile(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity = FileIdentity{st.st_dev, st.st_ino};
  return true;
}

// FileDateTime(path) > 0 for a path already known to name a regular file: that file opens for
// reading. Only a path beyond the 260-character cut needs the whole test, as it names another file.
bool HasFileDate(const std::string& path) {
  if (path.size() > kPathLimit) return FileDateTime(path).Value > 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(
      ::realpath(path.empty() ? "." : path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

struct SearchState {
  std::string_view Pattern;
  const std::vector<FileIdentity>& RunOutputs;
  TLogList& LogFiles;
  std::vector<SearchNote>& Notes;
  std::set<std::string> Searched;
};

void Search(const std::string& directory, SearchState& state) {
  const std::string real = RealPath(directory);
  if (real.empty() || !state.Searched.insert(real).second) return;

  const std::vector<Entry> entries = SortedEntries(directory);
  for (const Entry& entry : entries) {
    std::string upper = UpperAscii(entry.Name);
    if (upper.find(state.Pattern) == std::string::npos) continue;
    std::string path = directory + entry.Name;
    FileIdentity identity;
    if (!IsRegularFile(path, identity) || !HasFileDate(path)) continue;
    if (std::find(state.RunOutputs.begin(), state.RunOutputs.end(), identity) !=
        state.RunOutputs.end()) {
      state.Notes.push_back(SearchNote{SearchNote::Kind::kRunOutput, std::move(path), identity});
    } else if (!state.LogFiles.Add(std::move(upper), path, identity)) {
      state.Notes.push_back(SearchNote{SearchNote::Kind::kSameName, std::move(path), identity});
    }
  }
  for (const Entry& entry : entries) {
    if (!entry.MaybeDirectory) continue;
    const std::string path = directory + entry.Name;
    if (IsDirectory(path)) Search(path + "/", state);
  }
}

}  // namespace

bool TLogList::Add(std::string name, std::string path, FileIdentity identity) {
  const auto at = std::lower_bound(
      entries_.begin(), entries_.end(), name,
      [](const LogEntry& entry, const std::string& key) { return entry.Name < key; });
  if (at != entries_.end() && at->Name == name) return false;
  entries_.insert(at, LogEntry{std::move(name), std::move(path), identity});
  return true;
}

std::string LogNamePattern(std::string_view extension) {
  std::string_view ext = Trim(extension);
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  if (ext.empty()) ext = "LOG";
  std::string pattern(1, '.');
  pattern += UpperAscii(ext);
  return pattern;
}

std::string NoteLine(const SearchNote& note) {
  std::string_view text;
  switch (note.What) {
    case SearchNote::Kind::kSameName:
      text = "Skipped (same name as an earlier log): ";
      break;
    case SearchNote::Kind::kRunOutput:
      text = "Skipped (an output of this run): ";
      break;
    case SearchNote::Kind::kDirectoryLink:
      text = "Skipped (directory link): ";
      break;
    case SearchNote::Kind::kCouldNotSearch:
      text = "Could not search: ";
      break;
    case SearchNote::Kind::kCouldNotOpen:
      text = "Could not open: ";
      break;
  }
  std::string line(text);
  line += note.Path;
  return line;
}

void FindLogs(const std::string& directory, std::string_view pattern,
              const std::vector<FileIdentity>& runOutputs, TLogList& logFiles,
              std::vector<SearchNote>& notes) {
  SearchState state{pattern, runOutputs, logFiles, notes, {}};
  Search(directory, state);
}

TDateTime FileDateTime(std::string_view path) {
  std::string bounded;
  CopyText(bounded, path, kPathLimit);
  // Devices, FIFOs and sockets are never opened: opening some of them has effects or blocks.
  struct stat st {};
  if (::stat(bounded.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return TDateTime(0.0);
  const int fd = ::open(bounded.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return TDateTime(0.0);
  const std::optional<std::time_t> written = RegularFileWriteTime(fd);
  ::close(fd);
  if (!written) return TDateTime(0.0);

  std::tm local{};
  if (::localtime_r(&*written, &local) == nullptr) return TDateTime(0.0);
  const long long year = static_cast<long long>(local.tm_year) + 1900;
  if (year < 1980) return EncodeDate(1980, 1, 1);
  if (year > 2107) return EncodeDate(2107, 12, 31) + EncodeTime(23, 59, 58, 0);
  const int seconds = std::min(local.tm_sec, 59) / 2 * 2;
  return EncodeDate(static_cast<int>(year), local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, seconds, 0);
}

}  // namespace harvane
