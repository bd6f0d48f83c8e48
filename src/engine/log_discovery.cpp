// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/log_discovery.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>

#include "platform/clock.h"
#include "platform/fault_point.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/temp_file.h"
#include "platform/text.h"

namespace harvane {
namespace {

constexpr OpenMode kFolderMode{.Read = true, .FollowLinks = false, .Folder = true};

// Folders held open along the current branch of the search; those above are closed and reopened
// on the way back, so that the depth of a tree never runs the process out of descriptors.
constexpr std::size_t kOpenFolderLimit = 64;

bool SameFolder(const File& folder, const FileIdentity& identity) {
  const std::optional<FileStatus> status = folder.Status();
  return status && status->Identity == identity;
}

// A directory path as walked, shown without the "/" that ends it.
std::string FolderName(std::string path) {
  if (path.empty()) return ".";
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The first eight bytes of a name as a number that orders as the bytes do, so that most
// comparisons of names in a sort need not reach the names themselves.
std::uint64_t OrderKey(std::string_view name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i)
    key = (key << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  return key;
}

// The entries of a directory, "." and ".." left out: their names in one block, each ended with
// a NUL, and for each its place there and its type as the listing tells it. One block instead of
// a string each keeps large directories cheap to sort.
struct Listing {
  struct Entry {
    std::uint64_t Key = 0;  // OrderKey of the name
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
    EntryType Type = EntryType::kUnknown;
  };
  std::string Names;
  std::vector<Entry> Entries;

  std::string_view Name(const Entry& entry) const {
    return std::string_view(Names.data() + entry.Offset, entry.Length);
  }
  const char* CName(const Entry& entry) const { return Names.data() + entry.Offset; }
};

// Reads a directory's listing through a buffer kept from one directory to the next; false when
// the listing failed, with what was read before the failure kept.
bool ListEntries(const File& folder, std::vector<char>& buffer, Listing& listing) {
  FolderReader reader(folder, buffer);
  std::string_view name;
  EntryType type = EntryType::kUnknown;
  while (reader.Next(name, type)) {
    listing.Entries.push_back(Listing::Entry{OrderKey(name),
                                             static_cast<std::uint32_t>(listing.Names.size()),
                                             static_cast<std::uint32_t>(name.size()), type});
    listing.Names.append(name.data(), name.size() + 1);
  }
  return !reader.Failed();
}

// A directory on the current branch of the search, with the entries still to be searched below it.
struct Folder {
  File Fd;  // closed while the folder lies far above the one being searched
  FileIdentity Identity;
  std::size_t PathLength = 0;  // of its path as walked, a leading part of the searched one's
  Listing Below;
  std::size_t Next = 0;
};

// A note and how many logs had been found before it.
struct PendingNote {
  std::size_t After = 0;
  SearchNote Note;
};

class Search {
 public:
  Search(std::string_view pattern, const std::vector<FileIdentity>& runOutputs)
      : pattern_(pattern), runOutputs_(runOutputs), buffer_(64 * 1024) {}

  // Starts from the logs already listed, so that a name found again is noted, not listed twice.
  void Seed(const TLogList& listed) {
    for (std::size_t i = 0; i < listed.Count(); ++i)
      found_.push_back(listed[i]);
  }

  void Run(const std::string& directory) {
    File root = OpenFolder(directory.empty() ? std::string_view(".") : directory);
    if (!root.Valid()) {
      Note(SearchNote::Kind::kCouldNotSearch, FolderName(directory));
      return;
    }
    path_ = directory;
    Enter(std::move(root));
    while (!stack_.empty()) {
      Folder& top = stack_.back();
      if (top.Next == top.Below.Entries.size()) {
        Leave();
        continue;
      }
      const Listing::Entry& entry = top.Below.Entries[top.Next++];
      // `top` is not used past this point: entering a folder may move the stack.
      Descend(top.Fd, std::string(top.Below.Name(entry)), entry.Type);
    }
  }

  // The logs in byte order of their names, the first found of equal names kept; the notes, each
  // later one of a name among them, in the order found.
  void Finish(TLogList& logFiles, std::vector<SearchNote>& notes) {
    struct Place {
      std::uint64_t Key;
      std::size_t Found;
    };
    std::vector<Place> order(found_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      order[i] = Place{OrderKey(found_[i].Name), i};
    std::stable_sort(order.begin(), order.end(), [this](const Place& a, const Place& b) {
      if (a.Key != b.Key) return a.Key < b.Key;
      return found_[a.Found].Name < found_[b.Found].Name;
    });
    std::vector<bool> later(found_.size(), false);
    for (std::size_t i = 1; i < order.size(); ++i) {
      later[order[i].Found] = order[i].Key == order[i - 1].Key &&
                              found_[order[i].Found].Name == found_[order[i - 1].Found].Name;
    }

    std::size_t next = 0;
    const auto sameNamesUpTo = [&](std::size_t end) {
      for (; next < end; ++next) {
        if (later[next])
          notes.push_back(
              SearchNote{SearchNote::Kind::kSameName, found_[next].Path, found_[next].Identity});
      }
    };
    for (PendingNote& pending : pending_) {
      sameNamesUpTo(pending.After);
      notes.push_back(std::move(pending.Note));
    }
    sameNamesUpTo(found_.size());

    std::vector<LogEntry> listed;
    listed.reserve(found_.size());
    for (const Place& place : order)
      if (!later[place.Found]) listed.push_back(std::move(found_[place.Found]));
    logFiles.Assign(std::move(listed));
  }

 private:
  void Note(SearchNote::Kind what, std::string path, FileIdentity identity = {}) {
    pending_.push_back(PendingNote{found_.size(), SearchNote{what, std::move(path), identity}});
  }

  // Lists the directory whose path path_ holds (ending with "/") and takes its logs; true when
  // directories may lie below it, and it is on the stack.
  bool Enter(File fd) {
    const std::optional<FileStatus> status = fd.Status();
    if (!status) {
      Note(SearchNote::Kind::kCouldNotSearch, FolderName(path_));
      return false;
    }
    const FileIdentity identity = status->Identity;
    // Met again through a second mount of the same directory: its logs are listed already, and
    // searching it again could go round for ever.
    if (!searched_.insert(identity).second) return false;

    Listing listing;
    if (!ListEntries(fd, buffer_, listing))
      Note(SearchNote::Kind::kCouldNotSearch, FolderName(path_));
    std::sort(listing.Entries.begin(), listing.Entries.end(),
              [&listing](const Listing::Entry& a, const Listing::Entry& b) {
                if (a.Key != b.Key) return a.Key < b.Key;
                return listing.Name(a) < listing.Name(b);
              });

    std::size_t below = 0;
    for (const Listing::Entry& entry : listing.Entries) {
      if (entry.Type != EntryType::kFolder) {
        std::string upper = UpperAscii(listing.Name(entry));
        if (upper.find(pattern_) != std::string::npos)
          Candidate(fd, listing.CName(entry), std::move(upper));
      }
      // Plain and special files are never searched; a link or an entry of unknown kind may
      // lead to a directory.
      if (entry.Type == EntryType::kFolder || entry.Type == EntryType::kLink ||
          entry.Type == EntryType::kUnknown)
        listing.Entries[below++] = entry;
    }
    if (below == 0) return false;
    listing.Entries.resize(below);

    stack_.push_back(Folder{std::move(fd), identity, path_.size(), std::move(listing), 0});
    if (stack_.size() - firstOpen_ > kOpenFolderLimit) stack_[firstOpen_++].Fd.Close();
    return true;
  }

  void Candidate(const File& folder, const char* name, std::string upper) {
    std::string path = path_ + name;
    SystemError error;
    const std::optional<FileStatus> status = folder.StatusAt(name, true, &error);
    if (!status) {
      // A file gone since the listing is nothing; a link to nothing names a log that cannot be
      // opened, as does any entry the system cannot look at.
      const std::optional<FileStatus> own =
          error.What == SystemError::Kind::kNotFound ? folder.StatusAt(name, false) : std::nullopt;
      if (error.What != SystemError::Kind::kNotFound || (own && own->Kind == FileKind::kLink))
        Note(SearchNote::Kind::kCouldNotOpen, std::move(path));
      return;
    }
    // Directories are searched, never listed; FIFOs, sockets and devices are no logs, and
    // opening one could block or have effects.
    if (status->Kind != FileKind::kRegular) return;
    const FileIdentity identity = status->Identity;
    // A run's temporary file, named after an output that is named like a log: never a log. The
    // run that writes it holds it locked.
    if (IsTemporaryName(name)) {
      File file = folder.OpenAt(name, OpenMode{.Read = true, .FollowLinks = false});
      const bool live =
          file.Valid() && file.TryLock(File::LockKind::kShared) == File::LockResult::kHeldElsewhere;
      Note(live ? SearchNote::Kind::kLiveTemporary : SearchNote::Kind::kTemporaryFile,
           std::move(path), identity);
      return;
    }
    if (std::find(runOutputs_.begin(), runOutputs_.end(), identity) != runOutputs_.end()) {
      Note(SearchNote::Kind::kRunOutput, std::move(path), identity);
      return;
    }
    if (!folder.MayReadAt(name)) {
      Note(SearchNote::Kind::kCouldNotOpen, std::move(path), identity);
      return;
    }
    found_.push_back(LogEntry{std::move(upper), std::move(path), identity});
  }

  // An entry below the directory on top that may be a directory itself.
  void Descend(const File& folder, const std::string& entryName, EntryType type) {
    const char* name = entryName.c_str();
    bool link = type == EntryType::kLink;
    if (type == EntryType::kUnknown) {
      const std::optional<FileStatus> own = folder.StatusAt(name, false);
      if (!own) return;
      link = own->Kind == FileKind::kLink;
      if (!link && own->Kind != FileKind::kFolder) return;
    }
    if (link) {
      // Not followed: a link could lead out of the source directory, or back into it.
      const std::optional<FileStatus> target = folder.StatusAt(name, true);
      if (target && target->Kind == FileKind::kFolder)
        Note(SearchNote::Kind::kDirectoryLink, path_ + entryName);
      return;
    }
    FaultPoint("search-descend");
    File fd = folder.OpenAt(name, kFolderMode);
    if (!fd.Valid()) {
      // Listed as a folder, but renamed, removed or closed to this user since: its logs are not
      // read, and the run says so.
      Note(SearchNote::Kind::kCouldNotSearch, path_ + entryName);
      return;
    }
    const std::size_t length = path_.size();
    path_ += entryName;
    path_ += '/';
    // A folder with nothing below it is done with at once: back to the one on top.
    if (!Enter(std::move(fd))) path_.resize(length);
  }

  // Done with the folder on top: back to the one above it, reopened if it was closed.
  void Leave() {
    File child = std::move(stack_.back().Fd);
    stack_.pop_back();
    firstOpen_ = std::min(firstOpen_, stack_.size());
    while (!stack_.empty()) {
      Folder& folder = stack_.back();
      path_.resize(folder.PathLength);
      if (folder.Fd.Valid()) return;
      folder.Fd = Reopen(folder, child);
      if (folder.Fd.Valid()) {
        firstOpen_ = stack_.size() - 1;
        return;
      }
      // Moved or removed while the search was below it: what is left of it cannot be reached.
      if (folder.Next < folder.Below.Entries.size())
        Note(SearchNote::Kind::kCouldNotSearch, FolderName(path_));
      child.Close();
      stack_.pop_back();
      firstOpen_ = std::min(firstOpen_, stack_.size());
    }
  }

  // The parent of the folder just searched, through its "..", or else by its path; only when it
  // is still the same directory.
  File Reopen(const Folder& folder, const File& child) const {
    if (child.Valid()) {
      File up = child.OpenParent();
      if (SameFolder(up, folder.Identity)) return up;
    }
    File again = OpenFolder(path_.empty() ? std::string_view(".") : path_);
    if (SameFolder(again, folder.Identity)) return again;
    return File();
  }

  std::string_view pattern_;
  const std::vector<FileIdentity>& runOutputs_;
  std::vector<char> buffer_;          // for directory listings
  std::string path_;                  // of the directory being searched, as walked, ending with "/"
  std::vector<LogEntry> found_;       // in the order found, equal names included
  std::vector<PendingNote> pending_;  // the other notes, in the order found
  std::unordered_set<FileIdentity, FileIdentityHash> searched_;
  std::vector<Folder> stack_;
  std::size_t firstOpen_ = 0;  // stack_[firstOpen_..] hold open descriptors
};

}  // namespace

bool TLogList::Add(std::string name, std::string path, FileIdentity identity) {
  const auto at = std::lower_bound(
      entries_.begin(), entries_.end(), name,
      [](const LogEntry& entry, const std::string& key) { return entry.Name < key; });
  if (at != entries_.end() && at->Name == name) return false;
  entries_.insert(at, LogEntry{std::move(name), std::move(path), identity});
  return true;
}

void TLogList::Assign(std::vector<LogEntry> entries) {
  const auto byName = [](const LogEntry& a, const LogEntry& b) { return a.Name < b.Name; };
  if (!std::is_sorted(entries.begin(), entries.end(), byName))
    std::stable_sort(entries.begin(), entries.end(), byName);
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const LogEntry& a, const LogEntry& b) { return a.Name == b.Name; }),
                entries.end());
  entries_ = std::move(entries);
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
    case SearchNote::Kind::kTemporaryFile:
      text = "Skipped (temporary file of an interrupted run): ";
      break;
    case SearchNote::Kind::kLiveTemporary:
      text = "Skipped (temporary file of a run in progress): ";
      break;
  }
  std::string line(text);
  line += note.Path;
  return line;
}

void FindLogs(const std::string& directory, std::string_view pattern,
              const std::vector<FileIdentity>& runOutputs, TLogList& logFiles,
              std::vector<SearchNote>& notes) {
  Search search(pattern, runOutputs);
  search.Seed(logFiles);
  search.Run(directory);
  search.Finish(logFiles, notes);
}

TDateTime FileDateTime(std::string_view path) {
  const File file = OpenRegularFile(path);
  const std::optional<FileStatus> status = file.Status();
  if (!status || status->Kind != FileKind::kRegular) return TDateTime(0.0);
  const std::optional<LocalTime> local = LocalTimeOf(status->WriteTime);
  if (!local) return TDateTime(0.0);
  if (local->Year < 1980) return EncodeDate(1980, 1, 1);
  if (local->Year > 2107) return EncodeDate(2107, 12, 31) + EncodeTime(23, 59, 58, 0);
  const int seconds = std::min(local->Second, 59) / 2 * 2;
  return EncodeDate(static_cast<int>(local->Year), local->Month, local->Day) +
         EncodeTime(local->Hour, local->Minute, seconds, 0);
}

}  // namespace harvane
