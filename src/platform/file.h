// SPDX-License-Identifier: GPL-3.0-or-later
// The one owner of an open file or folder, and what the system tells about files. Every call to
// the operating system goes through the platform floor; this header and its neighbours say what
// the floor offers in terms of no particular system, and the floor's sources are the POSIX
// implementation of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"

namespace harvane {

// Why a call to the system failed: the kinds that callers tell apart, and the system's own
// number for the failure.
struct SystemError {
  enum class Kind {
    kNone,
    kNotFound,   // nothing at the path, or a folder on the way is missing
    kExists,     // something is at the path already
    kNotFolder,  // a step of the path is not a folder
    kOther,
  };
  Kind What = Kind::kNone;
  int Code = 0;
  // The system's text for the failure ("Permission denied").
  std::string Text() const;
};

// The failure of the last call to the system on this thread, for a caller that keeps the reason
// of a call made through the floor that failed: asked right after it.
SystemError LastSystemError();

enum class FileKind {
  kRegular,
  kFolder,
  kLink,
  kOther,  // a device, FIFO or socket
};

// What the system tells about one file.
struct FileStatus {
  FileKind Kind = FileKind::kOther;
  FileIdentity Identity;
  std::uint64_t Size = 0;
  std::int64_t WriteTime = 0;  // last write, in seconds since 1970-01-01 00:00 UTC
};

// How a file is opened. Every open is non-blocking, so that a FIFO without a reader fails at once
// instead of waiting; a file opened for writing then blocks as usual. A file is never made the
// process's controlling terminal and never passed on to a program the process starts.
struct OpenMode {
  bool Read = false;
  bool Write = false;
  bool Append = false;     // every write goes to the end
  bool Create = false;     // made when missing, readable and writable as the user's mask allows
  bool Exclusive = false;  // with Create: fails when anything is at the path already
  bool Truncate = false;
  bool FollowLinks = true;  // false: a link at the path itself fails the open
  bool Folder = false;      // only a folder opens
};

// An open file or folder, closed when it goes.
class File {
 public:
  // The system's handle of an open file: for the platform floor's own use.
  using NativeHandle = std::intptr_t;
  static constexpr NativeHandle kNoHandle = -1;

  File() = default;
  explicit File(NativeHandle handle) : handle_(handle) {}
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Valid() const { return handle_ != kNoHandle; }
  NativeHandle Native() const { return handle_; }
  // Closes the file; false when the system reports that written data may not have reached it.
  bool Close();

  std::optional<FileStatus> Status() const;
  // Reads up to size bytes: the number read, 0 at the end, -1 on failure.
  std::int64_t Read(char* into, std::size_t size);
  // Writes every byte, going on after a partial write; false when the system refused one.
  bool WriteAll(std::string_view bytes);
  // Back to the first byte.
  bool Rewind();
  bool Truncate(std::uint64_t size);
  // Returns when the file's bytes and size are on the disk.
  bool Sync();

  // Advisory locks, held while the file stays open: only programs that ask for a lock see them.
  enum class LockKind { kShared, kExclusive };
  enum class LockResult {
    kTaken,
    kHeldElsewhere,  // another open file holds a lock that excludes this one
    kNoLocks,        // the file system keeps no locks
  };
  // Takes the lock if it can at once.
  LockResult TryLock(LockKind kind);

  // For an open folder: the file of that name inside it.
  File OpenAt(const char* name, const OpenMode& mode, SystemError* error = nullptr) const;
  // For an open folder: the folder above it.
  File OpenParent() const;
  std::optional<FileStatus> StatusAt(const char* name, bool followLinks,
                                     SystemError* error = nullptr) const;
  // True when this process may open the file of that name for reading: the system's own answer
  // (modes, access lists and security modules alike), for one call instead of an open and a close.
  bool MayReadAt(const char* name) const;

 private:
  NativeHandle handle_ = kNoHandle;
};

// The type of a folder entry as the listing tells it; kUnknown where it does not.
enum class EntryType : unsigned char { kUnknown, kFolder, kLink, kRegular, kOther };

// Reads the entries of an open folder in the system's order, "." and ".." left out, through a
// buffer kept from one folder to the next.
class FolderReader {
 public:
  FolderReader(const File& folder, std::vector<char>& buffer) : folder_(folder), buffer_(buffer) {}
  // The next entry: its name (followed by a NUL where it lies, and valid until the next call)
  // and its type; false at the end of the listing or when it failed.
  bool Next(std::string_view& name, EntryType& type);
  bool Failed() const { return failed_; }

 private:
  const File& folder_;
  std::vector<char>& buffer_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;
};

}  // namespace harvane
