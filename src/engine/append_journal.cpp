// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/append_journal.h"

#include <array>
#include <charconv>
#include <string_view>

#include "platform/files.h"

namespace harvane {
namespace {

constexpr std::string_view kJournalMark = ".harvane-journal";
constexpr std::string_view kFirstLine = "harvane append journal\n";
// Longer than any journal this program writes.
constexpr std::size_t kJournalLimit = 256;

// What a journal records: the size of the file before the append, and which file it was.
struct Record {
  std::uint64_t Size = 0;
  FileIdentity Identity;
};

std::string RecordText(const Record& record) {
  std::string text(kFirstLine);
  text += "size " + std::to_string(record.Size) + "\n";
  text += "file " + std::to_string(record.Identity.Device) + " " +
          std::to_string(record.Identity.Inode) + "\n";
  return text;
}

// Reads one number after the word at the start of text, and moves text past its line.
bool TakeNumber(std::string_view& text, std::string_view word, std::uint64_t& number) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// A journal cut short (the run was killed while it wrote it) parses to nothing: no byte had been
// appended then.
std::optional<Record> Parse(std::string_view text) {
  Record record;
  if (!text.starts_with(kFirstLine)) return std::nullopt;
  text.remove_prefix(kFirstLine.size());
  if (!TakeNumber(text, "size ", record.Size) || !text.starts_with('\n')) return std::nullopt;
  text.remove_prefix(1);
  if (!TakeNumber(text, "file ", record.Identity.Device) ||
      !TakeNumber(text, " ", record.Identity.Inode) || text != "\n") {
    return std::nullopt;
  }
  return record;
}

}  // namespace

AppendJournal::AppendJournal(const std::string& path) {
  // Beside the file itself, so that runs reaching it through different links share the journal.
  const std::string real = ResolvedPath(path).value_or(path);
  const std::size_t slash = real.rfind('/');
  folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : real.substr(0, slash);
  const std::string name = slash == std::string::npos ? real : real.substr(slash + 1);
  path_ = folder_ + (folder_.ends_with('/') ? "." : "/.") + name + std::string(kJournalMark);
}

bool AppendJournal::Left() const {
  return StatusOf(path_, false).has_value();
}

std::optional<std::uint64_t> AppendJournal::Repair(File& file) {
  File journal = OpenFile(path_, OpenMode{.Read = true, .FollowLinks = false});
  if (!journal.Valid()) return std::nullopt;
  std::array<char, kJournalLimit> bytes{};
  std::size_t size = 0;
  for (;;) {
    const std::int64_t n = journal.Read(bytes.data() + size, bytes.size() - size);
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
    if (size == bytes.size()) break;
  }
  journal.Close();
  const std::optional<Record> record = Parse(std::string_view(bytes.data(), size));
  const std::optional<FileStatus> status = file.Status();
  std::optional<std::uint64_t> cut;
  // A journal of another file (the errors file was replaced since) tells nothing of this one.
  if (record && status && status->Identity == record->Identity && status->Size > record->Size &&
      file.Truncate(record->Size) && file.Sync()) {
    cut = record->Size;
  }
  RemoveFile(path_);
  SyncFolder(folder_);
  return cut;
}

void AppendJournal::Ready(const File& file) {
  const std::optional<FileStatus> status = file.Status();
  text_ = status ? RecordText(Record{status->Size, status->Identity}) : std::string();
}

bool AppendJournal::Begin() {
  if (text_.empty()) return false;
  File journal = OpenFile(
      path_, OpenMode{.Write = true, .Create = true, .Truncate = true, .FollowLinks = false});
  if (!journal.Valid()) return false;
  // The journal is on the disk, its name included, before any byte is appended.
  if (!journal.WriteAll(text_) || !journal.Sync() || !journal.Close() || !SyncFolder(folder_)) {
    RemoveFile(path_);
    return false;
  }
  written_ = true;
  return true;
}

void AppendJournal::End() {
  if (!written_) return;
  // The removal is on the disk too: a journal that came back after a power cut would make the
  // next run cut this whole run away.
  RemoveFile(path_);
  SyncFolder(folder_);
  written_ = false;
}

}  // namespace harvane
