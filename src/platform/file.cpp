// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/posix_file.h"

namespace harvane {

// Turns errno into the kinds that callers tell apart. Any number not listed becomes kOther, and
// Code keeps the raw number in every case so that Text() can still name it. Call it right after
// the failing call, before another system call can overwrite errno.
SystemError LastSystemError() {
  SystemError error;
  error.Code = errno;
  switch (errno) {
    case 0:
      error.What = SystemError::Kind::kNone;
      break;
    case ENOENT:
      error.What = SystemError::Kind::kNotFound;
      break;
    case EEXIST:
      error.What = SystemError::Kind::kExists;
      break;
    case ENOTDIR:
      error.What = SystemError::Kind::kNotFolder;
      break;
    default:
      error.What = SystemError::Kind::kOther;
      break;
  }
  return error;
}

// A null pointer means the caller does not want the reason, and errno is then not read at all.
void SetError(SystemError* error) {
  if (error) *error = LastSystemError();
}

// Read alone, or neither Read nor Write, gives O_RDONLY. O_NONBLOCK is set on every open here, and
// OpenedWith takes it off again for writes. O_NOFOLLOW refuses a link only in the last step of the
// path.
int OpenFlags(const OpenMode& mode) {
  int flags = mode.Read && mode.Write ? O_RDWR : mode.Write ? O_WRONLY : O_RDONLY;
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (mode.Append) flags |= O_APPEND;
  if (mode.Create) flags |= O_CREAT;
  if (mode.Exclusive) flags |= O_EXCL;
  if (mode.Truncate) flags |= O_TRUNC;
  if (!mode.FollowLinks) flags |= O_NOFOLLOW;
  if (mode.Folder) flags |= O_DIRECTORY;
  return flags;
}

// Shared tail of OpenFile and OpenAt. A negative descriptor records the reason and gives an
// invalid File, so callers test Valid() rather than a return code.
File OpenedWith(int fd, const OpenMode& mode, SystemError* error) {
  if (fd < 0) {
    SetError(error);
    return File();
  }
  // Reads of regular files and folders never wait either way; a file written to blocks again,
  // so that a slow reader of a FIFO or device gets every byte.
  if (mode.Write) {
    // When F_GETFL fails, the descriptor stays non-blocking.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }
  return File(fd);
}

// A link is seen as kLink only when the stat did not follow it. A negative st_size becomes 0, so
// the unsigned Size never wraps.
FileStatus StatusFrom(const struct stat& st) {
  FileStatus status;
  status.Kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
                : S_ISDIR(st.st_mode) ? FileKind::kFolder
                : S_ISLNK(st.st_mode) ? FileKind::kLink
                                      : FileKind::kOther;
  status.Identity =
      FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  status.Size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  status.WriteTime = static_cast<std::int64_t>(st.st_mtime);
  return status;
}

std::string SystemError::Text() const {
  return std::generic_category().message(Code);
}

File::~File() {
  Close();
}

// The moved-from File holds kNoHandle, so its destructor closes nothing.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

File& File::operator=(File&& other) noexcept {
  // Without this check, self-assignment would close the handle and then take it back as if it were
  // still open.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

bool File::Close() {
  if (!Valid()) return true;
  // The handle is cleared before close, so the File is invalid even when close fails, and a second
  // Close returns true without closing again.
  const int fd = static_cast<int>(std::exchange(handle_, kNoHandle));
  return ::close(fd) == 0;
}

std::optional<FileStatus> File::Status() const {
  struct stat st {};
  if (!Valid() || ::fstat(static_cast<int>(handle_), &st) != 0) return std::nullopt;
  return StatusFrom(st);
}

// Retries when a signal interrupts the read. Any other failure returns -1 with errno left for
// LastSystemError.
std::int64_t File::Read(char* into, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), into, size);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// A partial write shifts the view: of 10 bytes, a write that takes 4 leaves 6 for the next round.
// A write of 0 bytes sets EIO, so the caller still finds a reason in errno.
bool File::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool File::Rewind() {
  return ::lseek(static_cast<int>(handle_), 0, SEEK_SET) == 0;
}

bool File::Truncate(std::uint64_t size) {
  return ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0;
}

bool File::Sync() {
  return ::fsync(static_cast<int>(handle_)) == 0;
}

// LOCK_NB makes flock return at once. EWOULDBLOCK means another open file holds a lock that
// conflicts with this one, and EINTR is retried. Any other failure is reported as kNoLocks.
File::LockResult File::TryLock(LockKind kind) {
  const int operation = (kind == LockKind::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    if (::flock(static_cast<int>(handle_), operation) == 0) return LockResult::kTaken;
    if (errno == EWOULDBLOCK) return LockResult::kHeldElsewhere;
    if (errno != EINTR) return LockResult::kNoLocks;
  }
}

// The name is relative to this folder's handle. With Create, the 0666 mode is narrowed by the
// process's umask.
File File::OpenAt(const char* name, const OpenMode& mode, SystemError* error) const {
  return OpenedWith(::openat(static_cast<int>(handle_), name, OpenFlags(mode), 0666), mode, error);
}

File File::OpenParent() const {
  // Gives an invalid File on failure, with no reason recorded.
  return OpenAt("..", OpenMode{.Read = true, .Folder = true});
}

std::optional<FileStatus> File::StatusAt(const char* name, bool followLinks,
                                         SystemError* error) const {
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW makes a link at the name report itself as kLink.
  if (::fstatat(static_cast<int>(handle_), name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    SetError(error);
    return std::nullopt;
  }
  return StatusFrom(st);
}

bool File::MayReadAt(const char* name) const {
  // AT_EACCESS checks against the effective ids, as open does.
  return ::faccessat(static_cast<int>(handle_), name, R_OK, AT_EACCESS) == 0;
}

// The buffer holds raw getdents64 records from at_ to end_ and is refilled once they are used up.
// A result of 0 ends the listing. A negative result sets failed_, and every later call then
// returns false without asking the system again.
bool FolderReader::Next(std::string_view& name, EntryType& type) {
  for (;;) {
    if (at_ >= end_) {
      if (failed_) return false;
      const ssize_t n =
          ::getdents64(static_cast<int>(folder_.Native()), buffer_.data(), buffer_.size());
      if (n <= 0) {
        failed_ = n < 0;
        at_ = end_ = 0;
        return false;
      }
      at_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    // d_reclen steps to the next record. The name points into the buffer, so the next refill
    // overwrites it.
    const auto* entry = reinterpret_cast<const dirent64*>(buffer_.data() + at_);
    at_ += entry->d_reclen;
    name = entry->d_name;
    // Skips "." and ".." and goes on to the next record.
    if (name == "." || name == "..") continue;
    switch (entry->d_type) {
      case DT_DIR:
        type = EntryType::kFolder;
        break;
      case DT_LNK:
        type = EntryType::kLink;
        break;
      case DT_REG:
        type = EntryType::kRegular;
        break;
      // Given by file systems that do not fill in d_type; the caller must stat the entry to learn
      // its type.
      case DT_UNKNOWN:
        type = EntryType::kUnknown;
        break;
      default:
        type = EntryType::kOther;
        break;
    }
    return true;
  }
}

}  // namespace harvane
