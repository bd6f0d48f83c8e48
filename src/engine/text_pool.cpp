// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/text_pool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace harvane {
namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h;
}

// The tag of a slot without its id: hash bits and length.
std::uint64_t TagOf(std::string_view text, std::uint64_t hash) {
  return (hash >> 40) << 40 | static_cast<std::uint64_t>(std::min<std::size_t>(text.size(), 255))
                                  << 32;
}

// The first n bytes at p (n < 8) in a zeroed word, as memcpy puts them there, but on a
// little-endian machine by two overlapping loads: a memcpy of variable length is a call, and the
// word read back from the bytes it stored waits for them.
std::uint64_t LoadShort(const char* p, std::size_t n) {
  if constexpr (std::endian::native != std::endian::little) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    return word;
  }
  if (n >= 4) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return lo | static_cast<std::uint64_t>(hi) << ((n - 4) * 8);
  }
  if (n >= 2) {
    std::uint16_t lo, hi;
    std::memcpy(&lo, p, 2);
    std::memcpy(&hi, p + n - 2, 2);
    return lo | static_cast<std::uint64_t>(hi) << ((n - 2) * 8);
  }
  return n == 1 ? static_cast<unsigned char>(p[0]) : 0;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::uint64_t HashText(std::string_view text) {
  std::uint64_t h = text.size() * kMultiplier;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 31;
  }
  if (i < text.size()) h = (h ^ LoadShort(text.data() + i, text.size() - i)) * kMultiplier;
  return Mix(h);
}

TextPool::TextPool(bool keepFolds) : offsets_{0}, slots_(64), keepFolds_(keepFolds) {}

std::uint64_t TextPool::PrefixOf(std::string_view text) {
  if (text.size() < 8) return LoadShort(text.data(), text.size());
  std::uint64_t prefix;
  std::memcpy(&prefix, text.data(), 8);
  return prefix;
}

std::size_t TextPool::SlotOf(std::string_view text, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = TagOf(text, hash);
  const std::uint64_t prefix = PrefixOf(text);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& entry = slots_[slot];
    if (entry.Tag == 0) return slot;
    if ((entry.Tag & ~std::uint64_t{0xFFFFFFFF}) == tag && entry.Prefix == prefix &&
        (text.size() <= 8 || Text(static_cast<Id>((entry.Tag & 0xFFFFFFFFu) - 1)) == text)) {
      return slot;
    }
  }
}

TextPool::Id TextPool::Find(std::string_view text) const {
  const std::uint64_t entry = slots_[SlotOf(text, HashText(text))].Tag;
  return entry == 0 ? kNone : static_cast<Id>((entry & 0xFFFFFFFFu) - 1);
}

TextPool::Id TextPool::Intern(std::string_view text) {
  const std::uint64_t hash = HashText(text);
  const std::size_t slot = SlotOf(text, hash);
  if (slots_[slot].Tag != 0) return static_cast<Id>((slots_[slot].Tag & 0xFFFFFFFFu) - 1);
  return Add(text, hash, slot);
}

TextPool::Id TextPool::Add(std::string_view text, std::uint64_t hash, std::size_t slot) {
  const Id id = static_cast<Id>(folded_.size());
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  offsets_.push_back(bytes_.size());
  folded_.push_back(id);
  slots_[slot] = Slot{TagOf(text, hash) | (static_cast<std::uint64_t>(id) + 1), PrefixOf(text)};
  // At most half full, so that a search meets an empty slot soon.
  if (2 * folded_.size() > slots_.size()) Grow();

  if (!keepFolds_) return id;
  bool lower = false;
  for (const char c : text)
    lower = lower || (c >= 'a' && c <= 'z');
  if (lower) {
    std::string upper(text);
    for (char& c : upper)
      c = Upper(c);
    // The upper-cased text is its own fold, so this goes no deeper.
    folded_[id] = Intern(upper);
  }
  return id;
}

void TextPool::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& entry : old) {
    if (entry.Tag == 0) continue;
    const Id id = static_cast<Id>((entry.Tag & 0xFFFFFFFFu) - 1);
    std::size_t slot = HashText(Text(id)) & mask;
    while (slots_[slot].Tag != 0)
      slot = (slot + 1) & mask;
    slots_[slot] = entry;
  }
}

std::size_t TextPool::MemoryBytes() const {
  return bytes_.capacity() + offsets_.capacity() * sizeof(std::uint64_t) +
         folded_.capacity() * sizeof(Id) + slots_.capacity() * sizeof(Slot);
}

}  // namespace harvane
