// SPDX-License-Identifier: GPL-3.0-or-later
// Texts kept once however often they occur: each distinct text gets a small number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace harvane {

// A set of byte texts, each stored once and named by a dense id (0, 1, 2 ... in order of first
// appearance). Each text also knows the id of its ASCII upper-cased form, so that texts that differ
// only in letter case compare by one number.
class TextPool {
 public:
  using Id = std::uint32_t;
  static constexpr Id kNone = 0xFFFFFFFFu;

  // keepFolds false: texts that are never compared folded, whose Folded is themselves.
  explicit TextPool(bool keepFolds = true);

  // The id of the text, added when it is new.
  Id Intern(std::string_view text);
  // The id of the text when it is held; kNone otherwise.
  Id Find(std::string_view text) const;
  // Valid until the next Intern.
  std::string_view Text(Id id) const {
    return {bytes_.data() + offsets_[id],
            static_cast<std::size_t>(offsets_[id + 1] - offsets_[id])};
  }
  // The id of the text's ASCII upper-cased form (itself when it has no lower-case letter).
  Id Folded(Id id) const { return folded_[id]; }
  std::size_t Count() const { return folded_.size(); }
  // Bytes held by the pool, its table included.
  std::size_t MemoryBytes() const;

 private:
  Id Add(std::string_view text, std::uint64_t hash, std::size_t slot);
  std::size_t SlotOf(std::string_view text, std::uint64_t hash) const;
  void Grow();

  std::vector<char> bytes_;
  std::vector<std::uint64_t> offsets_;
  std::vector<Id> folded_;
  // Open addressing. A slot holds the high 24 bits of the hash, the length (255 for longer
  // texts) and id + 1 (0 in an empty slot), and the text's first 8 bytes, so that a short text is
  // found without reading the texts.
  struct Slot {
    std::uint64_t Tag = 0;
    std::uint64_t Prefix = 0;
  };
  static std::uint64_t PrefixOf(std::string_view text);
  std::vector<Slot> slots_;
  bool keepFolds_;
};

// A hash of a short byte text.
std::uint64_t HashText(std::string_view text);

}  // namespace harvane
