// SPDX-License-Identifier: GPL-3.0-or-later
// The journal of an append, so that a file that every run appends to holds whole runs only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"

namespace harvane {

// A small file beside the appended file (".NAME.harvane-journal", beside the file itself when the
// path is a link) that exists only while a run appends: it holds the file's size and identity from
// before the append. A run killed part way leaves it behind, and the next run, once it holds the
// file's lock, cuts the file back to that size. Used only for a regular file whose lock the run
// holds.
class AppendJournal {
 public:
  // For the appended file at path.
  explicit AppendJournal(const std::string& path);

  // True when a journal lies beside the file: a killed run's, or that of a run appending now.
  bool Left() const;
  // Cuts the file back to the size that a journal left by a killed run records, and removes that
  // journal. The size cut back to; nothing when no journal was left or the file held no more.
  std::optional<std::uint64_t> Repair(File& file);
  // Readies the journal of this run's append, for the file as it stands now.
  void Ready(const File& file);
  // Writes the journal and puts it on the disk, before the first byte is appended; false when it
  // cannot be kept (the append then goes on without one, as without a journal at all).
  bool Begin();
  // Removes the journal once the appended bytes are on the disk.
  void End();

 private:
  std::string path_;
  std::string folder_;
  std::string text_;
  bool written_ = false;
};

}  // namespace harvane
