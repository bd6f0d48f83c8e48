// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/output_files.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/append_journal.h"
#include "platform/fault_point.h"
#include "platform/file_access.h"
#include "platform/files.h"
#include "platform/temp_file.h"
#include "platform/text.h"

namespace harvane {
namespace {

constexpr std::size_t kFlushThreshold = 64 * 1024;
// A buffer holds this much past its flush threshold, so that a record made in place always has
// room.
constexpr std::size_t kBufferSlack = OutputFiles::kRoomSize;
constexpr std::size_t kCopyChunk = 256 * 1024;
// How often a commit that waits for another run's lock tries again.
constexpr auto kLockPoll = std::chrono::milliseconds(50);
// Times a commit takes the lock of an appended file again because the path named another file
// once it was taken (the file was moved away and a new one made meanwhile).
constexpr int kLockAttempts = 8;

// The directory entry a path names: its directory and its last name. Two paths that name the same
// entry are one output file, whether or not the file exists yet.
struct EntryKey {
  bool Valid = false;
  FileIdentity Folder;
  std::string Name;
  std::string Directory;
  bool operator==(const EntryKey& other) const {
    return Valid && other.Valid && Folder == other.Folder && Name == other.Name;
  }
};

EntryKey KeyOf(const std::string& path) {
  EntryKey key;
  const std::size_t slash = path.rfind('/');
  key.Directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  key.Name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (key.Name.empty() || key.Name == "." || key.Name == "..") return key;
  const std::optional<FileStatus> folder = StatusOf(key.Directory, true);
  if (!folder || folder->Kind != FileKind::kFolder) return key;
  key.Valid = true;
  key.Folder = folder->Identity;
  return key;
}

bool IsFileOrLink(const std::optional<FileStatus>& status) {
  return status && (status->Kind == FileKind::kRegular || status->Kind == FileKind::kLink);
}

// Puts the file at temp in the place of the regular file or link at target and removes what was
// there: the path changes in one step, as with rename. A rename over an existing file makes ext4
// write the new file's data out before it returns, which costs more than the rest of the commit;
// an exchange does not. False, with nothing changed, where the exchange cannot be made.
bool SwapIn(const std::string& temp, const std::string& target) {
  if (!IsFileOrLink(StatusOf(target, false))) return false;
  if (!ExchangeFiles(temp, target)) return false;
  if (RemoveFile(temp)) return true;
  // What came out cannot be removed (it was replaced by a directory meanwhile, say): it goes back.
  return !ExchangeFiles(temp, target);
}

// Takes the exclusive lock of file, waiting as told.
OutputFiles::Readiness Lock(File& file, const OutputFiles::LockWait& wait, bool& waiting) {
  using Readiness = OutputFiles::Readiness;
  if (file.TryLock(File::LockKind::kExclusive) != File::LockResult::kHeldElsewhere) {
    return Readiness::kReady;
  }
  if (!wait.Wait) return Readiness::kBusy;
  if (!waiting) {
    waiting = true;
    if (wait.Waiting) wait.Waiting();
  }
  for (;;) {
    if (wait.StopRequested && wait.StopRequested()) return Readiness::kStopped;
    std::this_thread::sleep_for(kLockPoll);
    if (file.TryLock(File::LockKind::kExclusive) != File::LockResult::kHeldElsewhere) {
      return Readiness::kReady;
    }
  }
}

// Opens the appended file at path and takes its lock, so that the path still names the locked
// file; a device or FIFO is opened without a lock. Nothing when the file cannot be opened (or,
// without create, does not exist).
OutputFiles::Readiness OpenLocked(const std::string& path, bool create,
                                  const OutputFiles::LockWait& wait, bool& waiting, File& out) {
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    File file = OpenFile(path, OpenMode{.Write = true, .Append = true, .Create = create});
    const std::optional<FileStatus> status = file.Status();
    if (!status) return OutputFiles::Readiness::kReady;
    if (status->Kind != FileKind::kRegular) {
      out = std::move(file);
      return OutputFiles::Readiness::kReady;
    }
    const OutputFiles::Readiness locked = Lock(file, wait, waiting);
    if (locked != OutputFiles::Readiness::kReady) return locked;
    const std::optional<FileStatus> named = StatusOf(path, true);
    if (named && named->Identity == status->Identity) {
      out = std::move(file);
      return OutputFiles::Readiness::kReady;
    }
  }
  return OutputFiles::Readiness::kReady;
}

bool IsRegular(const File& file) {
  const std::optional<FileStatus> status = file.Status();
  return status && status->Kind == FileKind::kRegular;
}

}  // namespace

// One open file, shared by every output that names it.
struct OutputFiles::Stream {
  Mode Disposition = Mode::kReplace;
  std::string Target;
  EntryKey Entry;
  // True when the records go to a temporary file that the commit carries over to Target.
  bool Staged = false;
  // The named temporary file of a staged replaced output.
  std::string TempPath;
  File Fd;
  FileIdentity Opened;
  bool Failed = false;
  // The system's error number of the first failure, 0 when it gave none.
  int Error = 0;
  // Written straight to Target, and Target changed: emptied, made or written to.
  bool ChangedInPlace = false;
  // Records not yet written: the first Used bytes of Buffer.
  std::unique_ptr<char[]> Buffer;
  std::size_t Used = 0;
  // A staged appended output: Target as opened and locked for the commit, and its journal.
  File AppendTarget;
  std::unique_ptr<AppendJournal> Journal;

  // Called right after the failing call, while the system still tells why.
  void Fail() { Fail(LastSystemError().Code); }
  void Fail(int error) {
    if (!Failed) Error = error;
    Failed = true;
  }

  void Write(std::string_view record) {
    if (!Fd.Valid()) return;
    if (record.size() > kFlushThreshold + kBufferSlack - Used) {
      Flush();
      if (record.size() > kFlushThreshold) {
        WriteOut(record);
        return;
      }
    }
    std::memcpy(Room(), record.data(), record.size());
    Keep(record.size());
  }

  // Where the next record is put: kBufferSlack bytes are free there.
  char* Room() {
    if (!Buffer) Buffer = std::make_unique_for_overwrite<char[]>(kFlushThreshold + kBufferSlack);
    return Buffer.get() + Used;
  }

  void Keep(std::size_t size) {
    Used += size;
    if (Used >= kFlushThreshold) Flush();
  }

  void Flush() {
    if (!Fd.Valid() || Used == 0) return;
    WriteOut(std::string_view(Buffer.get(), Used));
    Used = 0;
  }

  void WriteOut(std::string_view bytes) {
    if (!Staged) ChangedInPlace = true;
    if (!Fd.WriteAll(bytes)) Fail();
  }

  void Close() {
    if (!Fd.Close()) Fail();
  }

  void Discard() {
    Used = 0;
    Fd.Close();
    AppendTarget.Close();
    if (!TempPath.empty()) RemoveFile(TempPath);
    TempPath.clear();
  }

  void FinishReplaced() {
    if (Staged) {
      FaultPoint("commit-replace");
      if (!Failed && !SwapIn(TempPath, Target) && !RenameFile(TempPath, Target)) Fail();
      if (Failed) RemoveFile(TempPath);
      TempPath.clear();
    }
    // Closed only now: the temporary file stays locked until it has its place.
    Close();
  }

  void FinishAppended(std::vector<char>& buffer) {
    if (Staged) {
      if (!Failed) {
        const bool journaled = Journal && Journal->Begin();
        FaultPoint("journal-written");
        bool appended = AppendContents(AppendTarget, Fd, buffer);
        FaultPoint("appended");
        // One sync for the whole run's records, before the journal that guards them goes.
        if (appended && journaled && !AppendTarget.Sync()) appended = false;
        FaultPoint("synced");
        if (journaled) Journal->End();
        if (!appended) Fail();
      }
      if (!AppendTarget.Close()) Fail();
    }
    Close();
  }
};

struct OutputFiles::Output {
  std::string Path;
  Mode Disposition = Mode::kReplace;
  bool Enabled = false;
  bool Tried = false;
  bool ClearFailed = false;
  int ClearError = 0;
  Stream* Target = nullptr;
  // For a replaced output without records: its entry, found by Prepare.
  EntryKey Entry;
};

// A temporary file of a killed run, locked by this one until the commit removes it.
struct OutputFiles::Leftover {
  std::string Path;
  File Locked;
  bool Removed = false;
};

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles() {
  Abandon();
}

OutputFiles::OutputId OutputFiles::Register(const std::string& path, Mode mode) {
  Output output;
  output.Path = path;
  output.Disposition = mode;
  output.Enabled = !Trim(path).empty();
  outputs_.push_back(std::move(output));
  return outputs_.size() - 1;
}

std::vector<std::pair<std::string, OutputFiles::Mode>> OutputFiles::Paths() const {
  std::vector<std::pair<std::string, Mode>> paths;
  for (const Output& output : outputs_) {
    if (output.Enabled) paths.emplace_back(output.Path, output.Disposition);
  }
  return paths;
}

OutputFiles::Stream* OutputFiles::OpenStream(const std::string& path, Mode mode) {
  auto stream = std::make_unique<Stream>();
  stream->Disposition = mode;
  stream->Target = path;
  const auto keep = [this](std::unique_ptr<Stream> s) {
    streams_.push_back(std::move(s));
    return streams_.back().get();
  };
  if (!CanNameFile(path)) {
    stream->Fail(static_cast<int>(std::errc::invalid_argument));
    return keep(std::move(stream));
  }
  stream->Entry = KeyOf(path);
  for (const auto& existing : streams_) {
    if (existing->Entry == stream->Entry && (!existing->Staged || existing->Disposition == mode)) {
      return existing.get();
    }
  }

  SystemError error;
  const std::optional<FileStatus> status = StatusOf(path, false, &error);
  const bool regular = status && status->Kind == FileKind::kRegular;
  const bool link = status && status->Kind == FileKind::kLink;
  // An appended output is written through a link in any case, at the commit.
  const bool through = link && mode == Mode::kReplace && IsWrittenThroughLink(path);
  const bool file =
      !status ? error.What == SystemError::Kind::kNotFound : regular || (link && !through);
  if (file && stream->Entry.Valid) {
    File fd =
        mode == Mode::kReplace
            ? CreateTemporaryFile(stream->Entry.Directory, stream->Entry.Name, stream->TempPath)
            : CreateUnnamedFile(stream->Entry.Directory, stream->Entry.Name);
    if (fd.Valid()) {
      stream->Fd = std::move(fd);
      stream->Staged = true;
      return keep(std::move(stream));
    }
  }

  // Straight to the path. A replaced file gives way first; one that cannot be removed is emptied,
  // so that old records never stand beside new ones. A link is written through only as above.
  bool truncate = false;
  if (mode == Mode::kReplace && (regular || (link && !through)) && !RemoveFile(path)) {
    if (!regular) {
      stream->Fail();
      return keep(std::move(stream));
    }
    truncate = true;
  }
  // Standard output named as /dev/stdout is written where the process writes it, not reopened.
  File fd = through ? DuplicateOwnFile(path) : File();
  if (!fd.Valid()) {
    fd = OpenFile(path, OpenMode{.Write = true,
                                 .Append = true,
                                 .Create = true,
                                 .Truncate = truncate,
                                 .FollowLinks = !truncate});
  }
  const std::optional<FileStatus> opened = fd.Status();
  if (!opened) {
    stream->Fail();
    return keep(std::move(stream));
  }
  for (const auto& existing : streams_) {
    if (!existing->Staged && existing->Fd.Valid() && existing->Opened == opened->Identity) {
      return existing.get();
    }
  }
  stream->Fd = std::move(fd);
  stream->Opened = opened->Identity;
  // A replaced regular file opened here was made or emptied; others change when written to.
  stream->ChangedInPlace = mode == Mode::kReplace && !through && opened->Kind == FileKind::kRegular;
  return keep(std::move(stream));
}

void OutputFiles::Append(OutputId id, std::string_view record) {
  Output& output = outputs_[id];
  if (!output.Enabled || prepared_ || finished_) return;
  if (!output.Tried) {
    output.Tried = true;
    output.Target = OpenStream(output.Path, output.Disposition);
  }
  output.Target->Write(record);
}

char* OutputFiles::Room(OutputId id) {
  Output& output = outputs_[id];
  if (!output.Enabled || prepared_ || finished_) return nullptr;
  if (!output.Tried) {
    output.Tried = true;
    output.Target = OpenStream(output.Path, output.Disposition);
  }
  if (!output.Target->Fd.Valid()) return nullptr;
  return output.Target->Room();
}

void OutputFiles::Keep(OutputId id, std::size_t size) {
  outputs_[id].Target->Keep(size);
}

OutputFiles::Readiness OutputFiles::LockAppended(Stream& stream, const LockWait& wait) {
  const Readiness locked = OpenLocked(stream.Target, true, wait, waiting_, stream.AppendTarget);
  if (locked != Readiness::kReady) return locked;
  if (!stream.AppendTarget.Valid()) {
    stream.Fail();
    return locked;
  }
  if (!IsRegular(stream.AppendTarget)) return locked;
  stream.Journal = std::make_unique<AppendJournal>(stream.Target);
  if (const std::optional<std::uint64_t> size = stream.Journal->Repair(stream.AppendTarget)) {
    repairs_.push_back(Repair{stream.Target, *size});
  }
  stream.Journal->Ready(stream.AppendTarget);
  return Readiness::kReady;
}

void OutputFiles::RepairUnwritten(const std::string& path) {
  // The run adds nothing here, so the file is not made and no other run is waited for: a journal
  // beside it matters only when no live run holds the file, so it was left by a killed one.
  AppendJournal journal(path);
  if (!journal.Left()) return;
  File file = OpenFile(path, OpenMode{.Write = true, .Append = true});
  const std::optional<FileStatus> status = file.Status();
  if (!status || status->Kind != FileKind::kRegular ||
      file.TryLock(File::LockKind::kExclusive) == File::LockResult::kHeldElsewhere) {
    return;
  }
  const std::optional<FileStatus> named = StatusOf(path, true);
  if (!named || named->Identity != status->Identity) return;
  if (const std::optional<std::uint64_t> size = journal.Repair(file)) {
    repairs_.push_back(Repair{path, *size});
  }
}

void OutputFiles::FindLeftovers() {
  std::vector<EntryKey> searched;
  std::vector<char> buffer(16 * 1024);
  for (const Output& output : outputs_) {
    if (!output.Enabled || output.Disposition != Mode::kReplace || !CanNameFile(output.Path)) {
      continue;
    }
    const EntryKey key = output.Tried ? output.Target->Entry : output.Entry;
    if (!key.Valid || std::find(searched.begin(), searched.end(), key) != searched.end()) continue;
    searched.push_back(key);
    const File folder = OpenFolder(key.Directory);
    if (!folder.Valid()) continue;
    const std::string prefix = TemporaryPrefix(key.Name);
    FolderReader reader(folder, buffer);
    std::string_view name;
    EntryType type = EntryType::kUnknown;
    std::vector<std::string> names;
    while (reader.Next(name, type)) {
      if ((type == EntryType::kRegular || type == EntryType::kUnknown) &&
          name.starts_with(prefix) && IsTemporaryName(name)) {
        names.emplace_back(name);
      }
    }
    for (const std::string& found : names) {
      // A live run holds its temporary files locked; this run's own are locked too.
      File file = folder.OpenAt(found.c_str(), OpenMode{.Read = true, .FollowLinks = false});
      const std::optional<FileStatus> opened = file.Status();
      if (!opened || opened->Kind != FileKind::kRegular ||
          file.TryLock(File::LockKind::kExclusive) != File::LockResult::kTaken) {
        continue;
      }
      const std::optional<FileStatus> named = folder.StatusAt(found.c_str(), false);
      if (!named || named->Identity != opened->Identity) continue;
      std::string path = key.Directory;
      if (!path.ends_with('/')) path += '/';
      path += found;
      leftovers_.push_back(Leftover{std::move(path), std::move(file)});
    }
  }
}

OutputFiles::Readiness OutputFiles::Prepare(const LockWait& wait) {
  if (prepared_ || finished_) return Readiness::kReady;
  FaultPoint("commit-prepare");
  prepared_ = true;
  for (const auto& stream : streams_) {
    if (stream->Disposition == Mode::kAppend && stream->Staged) copyBuffer_.resize(kCopyChunk);
  }
  for (const auto& stream : streams_)
    stream->Flush();
  for (Output& output : outputs_) {
    if (output.Enabled && !output.Tried && output.Disposition == Mode::kReplace &&
        CanNameFile(output.Path)) {
      output.Entry = KeyOf(output.Path);
    }
  }
  for (const auto& stream : streams_) {
    if (stream->Disposition != Mode::kAppend || !stream->Staged || stream->Failed) continue;
    const Readiness ready = LockAppended(*stream, wait);
    if (ready != Readiness::kReady) return ready;
  }
  for (const Output& output : outputs_) {
    if (!output.Enabled || output.Tried || output.Disposition != Mode::kAppend ||
        !CanNameFile(output.Path)) {
      continue;
    }
    RepairUnwritten(output.Path);
  }
  FindLeftovers();
  return Readiness::kReady;
}

void OutputFiles::ClearUnwritten(Output& output) {
  if (!CanNameFile(output.Path)) return;
  for (const auto& stream : streams_) {
    if (stream->Entry == output.Entry) return;
  }
  const std::optional<FileStatus> status = StatusOf(output.Path, false);
  if (!IsFileOrLink(status)) return;
  // A link written through is not the run's to remove.
  if (status->Kind == FileKind::kLink && IsWrittenThroughLink(output.Path)) return;
  if (RemoveFile(output.Path)) return;
  const File emptied =
      status->Kind == FileKind::kRegular
          ? OpenFile(output.Path, OpenMode{.Write = true, .Truncate = true, .FollowLinks = false})
          : File();
  if (!emptied.Valid()) {
    output.ClearFailed = true;
    output.ClearError = LastSystemError().Code;
  }
}

void OutputFiles::Apply() {
  if (finished_) return;
  if (!prepared_ && Prepare(LockWait{}) != Readiness::kReady) {
    Abandon();
    return;
  }
  finished_ = true;
  FaultPoint("commit-apply");
  // A replaced output without records has no file after the run, as one with records has only
  // them. Done first, so that it can never remove a file that another output has just put there.
  for (Output& output : outputs_) {
    if (output.Enabled && !output.Tried && output.Disposition == Mode::kReplace) {
      ClearUnwritten(output);
    }
  }
  for (const auto& stream : streams_) {
    if (stream->Disposition == Mode::kReplace) stream->FinishReplaced();
  }
  for (Leftover& leftover : leftovers_) {
    leftover.Removed = RemoveFile(leftover.Path);
    leftover.Locked.Close();
  }
  for (const auto& stream : streams_) {
    if (stream->Disposition == Mode::kAppend) stream->FinishAppended(copyBuffer_);
  }
}

void OutputFiles::Commit() {
  if (Prepare(LockWait{}) == Readiness::kReady) {
    Apply();
  } else {
    Abandon();
  }
}

void OutputFiles::Abandon() {
  if (finished_) return;
  finished_ = true;
  for (const auto& stream : streams_)
    stream->Discard();
  for (Leftover& leftover : leftovers_)
    leftover.Locked.Close();
}

std::vector<std::string> OutputFiles::FailedPaths() const {
  std::vector<std::string> failed;
  for (const Output& output : outputs_) {
    if ((output.Tried && output.Target->Failed) || output.ClearFailed) {
      failed.push_back(output.Path);
    }
  }
  return failed;
}

std::vector<OutputFiles::Failure> OutputFiles::Failures() const {
  std::vector<Failure> failed;
  for (const Output& output : outputs_) {
    if (output.Tried && output.Target->Failed) {
      failed.push_back({output.Path, output.Target->Error});
    } else if (output.ClearFailed) {
      failed.push_back({output.Path, output.ClearError});
    }
  }
  return failed;
}

std::vector<std::string> OutputFiles::RemovedTemporaries() const {
  std::vector<std::string> removed;
  for (const Leftover& leftover : leftovers_) {
    if (leftover.Removed) removed.push_back(leftover.Path);
  }
  return removed;
}

std::vector<std::string> OutputFiles::WrittenInPlace() const {
  std::vector<std::string> paths;
  for (const Output& output : outputs_) {
    if (output.Tried && output.Target->ChangedInPlace &&
        std::find(paths.begin(), paths.end(), output.Path) == paths.end()) {
      paths.push_back(output.Path);
    }
  }
  return paths;
}

bool OutputFiles::AnyWrittenInPlace() const {
  for (const Output& output : outputs_) {
    if (output.Tried && output.Target->ChangedInPlace) return true;
  }
  return false;
}

}  // namespace harvane
