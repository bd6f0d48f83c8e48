#include "engine/output_files.h"

#include <cstring>
#include <optional>
#include <utility>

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

}  // namespace

// One open file, shared by every output that names it.
struct OutputFiles::Stream {
  Mode Disposition = Mode::kReplace;
  std::string Target;
  EntryKey Entry;
  // True when the records go to a temporary file that Commit carries over to Target.
  bool Staged = false;
  // The named temporary file of a staged replaced output.
  std::string TempPath;
  File Fd;
  FileIdentity Opened;
  bool Failed = false;
  // Records not yet written: the first Used bytes of Buffer.
  std::unique_ptr<char[]> Buffer;
  std::size_t Used = 0;

  void Write(std::string_view record) {
    if (!Fd.Valid()) return;
    if (record.size() > kFlushThreshold + kBufferSlack - Used) {
      Flush();
      if (record.size() > kFlushThreshold) {
        if (!Fd.WriteAll(record)) Failed = true;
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
    if (!Fd.WriteAll(std::string_view(Buffer.get(), Used))) Failed = true;
    Used = 0;
  }

  void Close() {
    if (!Fd.Close()) Failed = true;
  }

  void Discard() {
    Used = 0;
    Fd.Close();
    if (!TempPath.empty()) RemoveFile(TempPath);
    TempPath.clear();
  }

  void Finish() {
    Flush();
    if (!Staged) {
      Close();
      return;
    }
    if (Disposition == Mode::kAppend) {
      if (!Failed && !AppendTo(Target)) Failed = true;
      Close();
      return;
    }
    Close();
    if (!Failed && !SwapIn(TempPath, Target) && !RenameFile(TempPath, Target)) Failed = true;
    if (Failed) RemoveFile(TempPath);
    TempPath.clear();
  }

  // Adds the records kept in the temporary file behind the file at path.
  bool AppendTo(const std::string& path) {
    File target = OpenFile(path, OpenMode{.Write = true, .Append = true, .Create = true});
    if (!target.Valid()) return false;
    std::vector<char> chunk(kCopyChunk);
    const bool appended = AppendContents(target, Fd, chunk);
    return target.Close() && appended;
  }
};

struct OutputFiles::Output {
  std::string Path;
  Mode Disposition = Mode::kReplace;
  bool Enabled = false;
  bool Tried = false;
  bool ClearFailed = false;
  Stream* Target = nullptr;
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
    stream->Failed = true;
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
  const bool file = !status ? error.What == SystemError::Kind::kNotFound : regular || link;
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
  // so that old records never stand beside new ones. A link is never written through.
  bool truncate = false;
  if (mode == Mode::kReplace && (regular || link) && !RemoveFile(path)) {
    if (!regular) {
      stream->Failed = true;
      return keep(std::move(stream));
    }
    truncate = true;
  }
  File fd = OpenFile(path, OpenMode{.Write = true,
                                    .Append = true,
                                    .Create = true,
                                    .Truncate = truncate,
                                    .FollowLinks = !truncate});
  const std::optional<FileStatus> opened = fd.Status();
  if (!opened) {
    stream->Failed = true;
    return keep(std::move(stream));
  }
  for (const auto& existing : streams_) {
    if (!existing->Staged && existing->Fd.Valid() && existing->Opened == opened->Identity) {
      return existing.get();
    }
  }
  stream->Fd = std::move(fd);
  stream->Opened = opened->Identity;
  return keep(std::move(stream));
}

void OutputFiles::Append(OutputId id, std::string_view record) {
  Output& output = outputs_[id];
  if (!output.Enabled || finished_) return;
  if (!output.Tried) {
    output.Tried = true;
    output.Target = OpenStream(output.Path, output.Disposition);
  }
  output.Target->Write(record);
}

char* OutputFiles::Room(OutputId id) {
  Output& output = outputs_[id];
  if (!output.Enabled || finished_) return nullptr;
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

void OutputFiles::ClearUnwritten(Output& output) {
  if (!CanNameFile(output.Path)) return;
  const EntryKey key = KeyOf(output.Path);
  for (const auto& stream : streams_) {
    if (stream->Entry == key) return;
  }
  const std::optional<FileStatus> status = StatusOf(output.Path, false);
  if (!IsFileOrLink(status)) return;
  if (RemoveFile(output.Path)) return;
  const File emptied =
      status->Kind == FileKind::kRegular
          ? OpenFile(output.Path, OpenMode{.Write = true, .Truncate = true, .FollowLinks = false})
          : File();
  if (!emptied.Valid()) output.ClearFailed = true;
}

void OutputFiles::Commit() {
  if (finished_) return;
  finished_ = true;
  // A replaced output without records has no file after the run, as one with records has only
  // them. Done first, so that it can never remove a file that another output has just put there.
  for (Output& output : outputs_) {
    if (output.Enabled && !output.Tried && output.Disposition == Mode::kReplace) {
      ClearUnwritten(output);
    }
  }
  for (const auto& stream : streams_) {
    if (stream->Disposition == Mode::kReplace) stream->Finish();
  }
  for (const auto& stream : streams_) {
    if (stream->Disposition == Mode::kAppend) stream->Finish();
  }
}

void OutputFiles::Abandon() {
  if (finished_) return;
  finished_ = true;
  for (const auto& stream : streams_)
    stream->Discard();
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

}  // namespace harvane
