// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "platform/fault_point.h"
#include "platform/posix_file.h"

namespace harvane {
namespace {

#ifdef O_PATH
// Passing through a directory needs only the right to search it, as for a whole path.
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
// Without O_PATH, each folder passed on the way must also be readable, not only searchable.
constexpr int kPassFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Compared with statfs's f_type in LeadsThroughSystemLink.
constexpr long kProcMagic = 0x9fa0;  // the file system type of /proc
constexpr int kLinkHopLimit = 40;    // as the system's own limit on links in one path

// A path in a form the system takes whatever its length: the rest, shorter than PATH_MAX,
// relative to Dir, a folder opened on the way (or the working folder).
struct ShortPath {
  // Keeps the last folder opened on the way open for as long as Rest is used relative to it.
  File Owned;
  int Dir = AT_FDCWD;
  std::string Rest;
};

// While the path is at least PATH_MAX long, this opens everything up to a slash and carries on
// relative to that folder. For example, take a 5000-character path with PATH_MAX at 4096 and a
// slash at position 4000. The first 4001 characters are opened as a folder, and 999 characters
// remain. Each new folder replaces Owned and closes the one before it, which openat no longer
// needs. An empty path, or one holding a NUL, fails.
bool Shorten(std::string_view path, ShortPath& out) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  bool cut = false;
  while (path.size() >= PATH_MAX) {
    // Searching back from PATH_MAX-2 keeps the head, at slash+1 characters, at most PATH_MAX-1
    // long, so it fits with its NUL.
    const std::size_t slash = path.rfind('/', PATH_MAX - 2);
    if (slash == std::string_view::npos) return false;
    const std::string head(path.substr(0, slash + 1));
    File next(::openat(out.Dir, head.c_str(), kPassFlags));
    if (!next.Valid()) return false;
    out.Owned = std::move(next);
    out.Dir = static_cast<int>(out.Owned.Native());
    path.remove_prefix(slash + 1);
    cut = true;
  }
  // A cut that falls on a trailing slash leaves nothing behind, so "." names the folder just
  // opened.
  out.Rest.assign(path.empty() && cut ? std::string_view(".") : path);
  return true;
}

// The folder part of a path, for looking at the folder a link lies in.
std::string FolderOf(const std::string& path) {
  // With no slash, the answer is the working folder; with a slash only at the start, it is the
  // root. For "/proc/self/fd/1" it gives "/proc/self/fd".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// A NUL would cut the C string short, so the system would name a different file.
bool CanNameFile(const std::string& path) {
  return path.find('\0') == std::string::npos;
}

// Follows links, so a link that leads nowhere reports false.
bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && CanNameFile(path) && ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && CanNameFile(path) && ::stat(path.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

// Treats "nothing at the path" as done. lstat makes a link be removed itself rather than its
// target. Folders, devices and FIFOs are left in place and give false.
bool DeleteOutputFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || !CanNameFile(path) || ::lstat(path.c_str(), &st) != 0) return true;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

std::string ExecutablePath() {
  std::array<char, 4096> buf{};
  // Gives an empty string when the link cannot be read.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

// Takes the path whole, without the shortening that OpenFolder uses.
std::optional<FileStatus> StatusOf(const std::string& path, bool followLinks, SystemError* error) {
  struct stat st {};
  const int result = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (result != 0) {
    SetError(error);
    return std::nullopt;
  }
  return StatusFrom(st);
}

// Uses the same flags and non-blocking handling as File::OpenAt, relative to the working folder.
File OpenFile(const std::string& path, const OpenMode& mode, SystemError* error) {
  return OpenedWith(::open(path.c_str(), OpenFlags(mode), 0666), mode, error);
}

File OpenFolder(std::string_view path) {
  ShortPath at;
  if (!Shorten(path, at)) return File();
  // Opened for reading, so FolderReader can list it and OpenAt can open inside it.
  return File(::openat(at.Dir, at.Rest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The stat before the open keeps a FIFO or device from being opened at all. The check after the
// open catches a path that changed between the two calls. Each failure gives an invalid File.
File OpenRegularFile(std::string_view path) {
  ShortPath at;
  if (!Shorten(path, at)) return File();
  struct stat st {};
  if (::fstatat(at.Dir, at.Rest.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return File();
  // Non-blocking: a file that became a FIFO since it was looked at must not stall the run.
  File file(::openat(at.Dir, at.Rest.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  const std::optional<FileStatus> opened = file.Status();
  // A failed openat also ends here, since Status() of an invalid File is empty.
  if (!opened || opened->Kind != FileKind::kRegular) return File();
  return file;
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool ExchangeFiles(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
  // Swaps the two names in one step, so both must exist. Where RENAME_EXCHANGE is not defined,
  // this always returns false.
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
  (void)a;
  (void)b;
  return false;
#endif
}

bool MakeFolder(const std::string& path) {
  // New folders are for the owner only. An entry already at the path counts as success.
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool SyncFolder(const std::string& path) {
  File folder = OpenFile(path, OpenMode{.Read = true, .Folder = true});
  // An fsync on the folder makes the names made or renamed inside it last on the disk.
  return folder.Valid() && folder.Sync();
}

std::optional<std::string> ResolvedPath(const std::string& path) {
  // With nullptr, realpath allocates the result, which the unique_ptr releases with free.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// Follows the chain of links by hand, up to kLinkHopLimit hops, and returns true as soon as a link
// lies in a folder on /proc. For example, /dev/stdout leads to /proc/self/fd/1; the second hop's
// folder, /proc/self/fd, is on /proc, so the answer is true.
bool LeadsThroughSystemLink(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < kLinkHopLimit; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    // A link that /proc keeps names an open file of a process, whatever its text says.
    struct statfs fs {};
    if (::statfs(FolderOf(at).c_str(), &fs) == 0 && fs.f_type == kProcMagic) return true;
    std::array<char, PATH_MAX> target{};
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return false;
    const std::string text(target.data(), static_cast<std::size_t>(n));
    // A relative target is resolved against the folder of the link that holds it.
    at = text.front() == '/' ? text : FolderOf(at) + "/" + text;
  }
  return false;
}

// Walks the same chain as LeadsThroughSystemLink until a link lies in this process's own fd
// folder; its name is a descriptor number. ResolvedPath turns /proc/self/fd into /proc/<pid>/fd
// for the comparison. The result is a close-on-exec duplicate, so closing it leaves the original
// open.
File DuplicateOwnFile(const std::string& path) {
  const std::string ownFiles = "/proc/" + std::to_string(::getpid()) + "/fd";
  std::string at = path;
  for (int hop = 0; hop < kLinkHopLimit; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return File();
    if (ResolvedPath(FolderOf(at)) == ownFiles) {
      const std::string number = at.substr(at.rfind('/') + 1);
      int fd = -1;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
      // A name that is not all digits, such as "1x", gives an invalid File.
      if (error != std::errc() || end != number.data() + number.size()) return File();
      return File(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    }
    std::array<char, PATH_MAX> target{};
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return File();
    const std::string text(target.data(), static_cast<std::size_t>(n));
    at = text.front() == '/' ? text : FolderOf(at) + "/" + text;
  }
  return File();
}

bool AppendContents(File& target, File& source, std::vector<char>& buffer) {
  const std::optional<FileStatus> before = target.Status();
  const bool regular = before && before->Kind == FileKind::kRegular;
  // Copies the source from its first byte to wherever the target's writes go.
  bool ok = source.Rewind();
  while (ok) {
    const std::int64_t n = source.Read(buffer.data(), buffer.size());
    if (n < 0) ok = false;
    if (n <= 0) break;
    // Lets a test stop the process between a read and its write.
    FaultPoint("append-write");
    ok = target.WriteAll(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  // A failed append leaves the file as it was before, as far as the system allows.
  if (!ok && regular && !target.Truncate(before->Size)) ok = false;
  return ok;
}

}  // namespace harvane
