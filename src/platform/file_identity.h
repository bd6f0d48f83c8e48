// SPDX-License-Identifier: GPL-3.0-or-later
// Which file a path names, whatever the path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace harvane {

// Two paths name the same file when device and file number agree.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    const std::size_t h = std::hash<std::uint64_t>{}(id.Inode);
    return h ^
           (std::hash<std::uint64_t>{}(id.Device) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};

}  // namespace harvane
