#include "engine/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/text.h"

namespace harvane {
namespace {

constexpr std::size_t kFlushThreshold = 64 * 1024;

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

}  // namespace

// One open file, shared by every output that names it.
struct OutputFiles::Stream {
  int Fd = -1;
  dev_t Device = 0;
  ino_t Inode = 0;
  bool Failed = false;
  std::string Buffer;

  ~Stream() {
    Flush();
    if (Fd >= 0) ::close(Fd);
  }

  void Write(std::string_view record) {
    if (Fd < 0) return;
    Buffer.append(record);
    if (Buffer.size() >= kFlushThreshold) Flush();
  }

  void Flush() {
    if (Fd < 0 || Buffer.empty()) return;
    if (!WriteAll(Fd, Buffer)) Failed = true;
    Buffer.clear();
  }
};

struct OutputFiles::Output {
  std::string Path;
  bool Enabled = false;
  bool Tried = false;
  Stream* Target = nullptr;
};

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles() {
  FlushAll();
}

OutputFiles::OutputId OutputFiles::Register(const std::string& path) {
  Output output;
  output.Path = path;
  output.Enabled = !Trim(path).empty();
  outputs_.push_back(std::move(output));
  return outputs_.size() - 1;
}

OutputFiles::Stream* OutputFiles::OpenStream(const std::string& path) {
  auto stream = std::make_unique<Stream>();
  // Non-blocking open, so that a FIFO without a reader fails instead of hanging the run.
  const int fd =
      !CanNameFile(path)
          ? -1
          : ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                   0666);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    stream->Failed = true;
    streams_.push_back(std::move(stream));
    return streams_.back().get();
  }
  for (const auto& existing : streams_) {
    if (existing->Fd >= 0 && existing->Device == st.st_dev && existing->Inode == st.st_ino) {
      ::close(fd);
      return existing.get();
    }
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  stream->Fd = fd;
  stream->Device = st.st_dev;
  stream->Inode = st.st_ino;
  streams_.push_back(std::move(stream));
  return streams_.back().get();
}

void OutputFiles::Append(OutputId id, std::string_view record) {
  Output& output = outputs_[id];
  if (!output.Enabled) return;
  if (!output.Tried) {
    output.Tried = true;
    output.Target = OpenStream(output.Path);
  }
  output.Target->Write(record);
}

void OutputFiles::FlushAll() {
  for (const auto& stream : streams_)
    stream->Flush();
}

std::vector<std::string> OutputFiles::FailedPaths() {
  FlushAll();
  std::vector<std::string> failed;
  for (const Output& output : outputs_) {
    if (output.Tried && output.Target->Failed) failed.push_back(output.Path);
  }
  return failed;
}

}  // namespace harvane
