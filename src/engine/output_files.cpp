// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/files.h"
#include "platform/text.h"

namespace harvane {
namespace {

constexpr std::size_t kFlushThreshold = 64 * 1024;
// A buffer holds this much past its flush threshold, so that a record made in place always has
// room.
constexpr std::size_t kBufferSlack = OutputFiles::kRoomSize;
constexpr std::size_t kCopyChunk = 256 * 1024;
constexpr std::string_view kTempMark = ".harvane-tmp-";
constexpr std::size_t kTempSuffixLength = 6;
constexpr std::size_t kNameMax = 255;
constexpr int kTempAttempts = 100;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The directory entry a path names: its directory and its last name. Two paths that name the same
// entry are one output file, whether or not the file exists yet.
struct EntryKey {
  bool Valid = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  std::string Name;
  std::string Directory;
  bool operator==(const EntryKey& other) const {
    return Valid && other.Valid && Device == other.Device && Inode == other.Inode &&
           Name == other.Name;
  }
};

EntryKey KeyOf(const std::string& path) {
  EntryKey key;
  const std::size_t slash = path.rfind('/');
  key.Directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  key.Name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (key.Name.empty() || key.Name == "." || key.Name == "..") return key;
  struct stat st {};
  if (::stat(key.Directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return key;
  key.Valid = true;
  key.Device = st.st_dev;
  key.Inode = st.st_ino;
  return key;
}

std::string JoinName(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.ends_with('/')) path.push_back('/');
  path.append(name);
  return path;
}

// A new file beside the entry, named after it so that one left by a killed run tells what it is.
int MakeNamedTemp(const EntryKey& key, int access, std::minstd_rand& random,
                  std::string& tempPath) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t room = kNameMax - 1 - kTempMark.size() - kTempSuffixLength;
  const std::string_view base = std::string_view(key.Name).substr(0, room);
  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    std::string name = ".";
    name.append(base).append(kTempMark);
    for (std::size_t i = 0; i < kTempSuffixLength; ++i)
      name.push_back(kLetters[random() % kLetters.size()]);
    tempPath = JoinName(key.Directory, name);
    const int fd = ::open(tempPath.c_str(),
                          access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EINTR) break;
  }
  tempPath.clear();
  return -1;
}

// A file without a name, for records that are added to another file at the end: nothing is left
// of it however the process ends. Beside the entry when the file system allows, else in the
// system's temporary directory.
int MakeUnnamedTemp(const EntryKey& key, std::minstd_rand& random) {
  if (key.Valid) {
    const int fd = ::open(key.Directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
  }
  std::error_code error;
  const std::string tempDir = std::filesystem::temp_directory_path(error).string();
  if (!error && !tempDir.empty()) {
    const int fd = ::open(tempDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
  }
  // File systems without unnamed files: a named one, unlinked at once.
  for (const std::string& directory : {key.Valid ? key.Directory : std::string(), tempDir}) {
    if (directory.empty()) continue;
    EntryKey beside = key;
    beside.Directory = directory;
    if (beside.Name.empty()) beside.Name = "records";
    std::string path;
    const int fd = MakeNamedTemp(beside, O_RDWR, random, path);
    if (fd < 0) continue;
    ::unlink(path.c_str());
    return fd;
  }
  return -1;
}

// Adds the whole contents of an open file behind the file at path. A file left part way is cut
// back to its former size, so that a failed append adds nothing.
bool AppendContents(int source, const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bool ok = ::lseek(source, 0, SEEK_SET) == 0;
  std::string chunk(kCopyChunk, '\0');
  while (ok) {
    const ssize_t n = ::read(source, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = WriteAll(fd, std::string_view(chunk.data(), static_cast<std::size_t>(n)));
  }
  // A failed append leaves the file as it was before the run, as far as the system allows.
  if (!ok && regular && ::ftruncate(fd, st.st_size) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Puts the file at temp in the place of the regular file or link at target and removes what was
// there: the path changes in one step, as with rename. A rename over an existing file makes ext4
// write the new file's data out before it returns, which costs more than the rest of the commit;
// an exchange does not. False, with nothing changed, where the exchange cannot be made.
bool SwapIn(const std::string& temp, const std::string& target) {
#ifdef RENAME_EXCHANGE
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    return false;
  }
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    return false;
  }
  if (::unlink(temp.c_str()) == 0) return true;
  // What came out cannot be removed (it was replaced by a directory meanwhile, say): it goes back.
  return ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0;
#else
  (void)temp;
  (void)target;
  return false;
#endif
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
  int Fd = -1;
  dev_t Device = 0;
  ino_t Inode = 0;
  bool Failed = false;
  // Records not yet written: the first Used bytes of Buffer.
  std::unique_ptr<char[]> Buffer;
  std::size_t Used = 0;

  void Write(std::string_view record) {
    if (Fd < 0) return;
    if (record.size() > kFlushThreshold + kBufferSlack - Used) {
      Flush();
      if (record.size() > kFlushThreshold) {
        if (!WriteAll(Fd, record)) Failed = true;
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
    if (Fd < 0 || Used == 0) return;
    if (!WriteAll(Fd, std::string_view(Buffer.get(), Used))) Failed = true;
    Used = 0;
  }

  void Close() {
    if (Fd >= 0 && ::close(Fd) != 0) Failed = true;
    Fd = -1;
  }

  void Discard() {
    Used = 0;
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
    if (!TempPath.empty()) ::unlink(TempPath.c_str());
    TempPath.clear();
  }

  void Finish() {
    Flush();
    if (!Staged) {
      Close();
      return;
    }
    if (Disposition == Mode::kAppend) {
      if (!Failed && !AppendContents(Fd, Target)) Failed = true;
      Close();
      return;
    }
    Close();
    if (!Failed && !SwapIn(TempPath, Target) && ::rename(TempPath.c_str(), Target.c_str()) != 0) {
      Failed = true;
    }
    if (Failed) ::unlink(TempPath.c_str());
    TempPath.clear();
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

OutputFiles::OutputFiles() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  random_.seed(static_cast<std::minstd_rand::result_type>(now ^ (::getpid() << 16)));
}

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

  struct stat st {};
  const bool found = ::lstat(path.c_str(), &st) == 0;
  const bool regular = found && S_ISREG(st.st_mode);
  const bool link = found && S_ISLNK(st.st_mode);
  const bool file = !found ? errno == ENOENT : regular || link;
  if (file && stream->Entry.Valid) {
    const int fd = mode == Mode::kReplace
                       ? MakeNamedTemp(stream->Entry, O_WRONLY, random_, stream->TempPath)
                       : MakeUnnamedTemp(stream->Entry, random_);
    if (fd >= 0) {
      stream->Fd = fd;
      stream->Staged = true;
      return keep(std::move(stream));
    }
  }

  // Straight to the path. A replaced file gives way first; one that cannot be removed is emptied,
  // so that old records never stand beside new ones. A link is never written through.
  int truncate = 0;
  if (mode == Mode::kReplace && (regular || link) && ::unlink(path.c_str()) != 0) {
    if (!regular) {
      stream->Failed = true;
      return keep(std::move(stream));
    }
    truncate = O_TRUNC;
  }
  // Non-blocking open, so that a FIFO without a reader fails instead of hanging the run.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                            (truncate ? O_TRUNC | O_NOFOLLOW : 0),
                        0666);
  struct stat opened {};
  if (fd < 0 || ::fstat(fd, &opened) != 0) {
    if (fd >= 0) ::close(fd);
    stream->Failed = true;
    return keep(std::move(stream));
  }
  for (const auto& existing : streams_) {
    if (!existing->Staged && existing->Fd >= 0 && existing->Device == opened.st_dev &&
        existing->Inode == opened.st_ino) {
      ::close(fd);
      return existing.get();
    }
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  stream->Fd = fd;
  stream->Device = opened.st_dev;
  stream->Inode = opened.st_ino;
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
  if (output.Target->Fd < 0) return nullptr;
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
  struct stat st {};
  if (::lstat(output.Path.c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return;
  if (::unlink(output.Path.c_str()) == 0) return;
  const int fd = S_ISREG(st.st_mode)
                     ? ::open(output.Path.c_str(),
                              O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY)
                     : -1;
  if (fd < 0) {
    output.ClearFailed = true;
    return;
  }
  ::close(fd);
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
