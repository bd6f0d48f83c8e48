// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/edit_distance.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace harvane {

int EditDistanceWithin2(std::string_view a, std::string_view b) {
  constexpr int kFar = 3;
  const std::size_t m = a.size();
  const std::size_t n = b.size();
  if ((m > n ? m - n : n - m) > 2) return kFar;
  if (a == b) return 0;

  // Lowrance and Wagner's table, with a border row and column of "infinity": unlike the
  // restricted form it also counts a swap whose characters are edited again (CA to ABC is 2).
  const std::size_t width = n + 2;
  const int infinity = static_cast<int>(m + n);
  // Call signs are short: their table fits on the stack.
  std::array<int, 34 * 34> small;
  std::vector<int> large;
  int* d = small.data();
  if ((m + 2) * width > small.size()) {
    large.resize((m + 2) * width);
    d = large.data();
  }
  const auto at = [d, width](std::size_t i, std::size_t j) -> int& { return d[i * width + j]; };
  at(0, 0) = infinity;
  for (std::size_t i = 0; i <= m; ++i) {
    at(i + 1, 0) = infinity;
    at(i + 1, 1) = static_cast<int>(i);
  }
  for (std::size_t j = 0; j <= n; ++j) {
    at(0, j + 1) = infinity;
    at(1, j + 1) = static_cast<int>(j);
  }
  // The last row of a in which each byte value was seen.
  std::array<std::size_t, 256> lastRow{};
  for (std::size_t i = 1; i <= m; ++i) {
    std::size_t lastColumn = 0;
    for (std::size_t j = 1; j <= n; ++j) {
      const std::size_t k = lastRow[static_cast<unsigned char>(b[j - 1])];
      const std::size_t l = lastColumn;
      int cost = 1;
      if (a[i - 1] == b[j - 1]) {
        cost = 0;
        lastColumn = j;
      }
      at(i + 1, j + 1) = std::min({at(i, j) + cost, at(i + 1, j) + 1, at(i, j + 1) + 1,
                                   at(k, l) + static_cast<int>((i - k - 1) + 1 + (j - l - 1))});
    }
    lastRow[static_cast<unsigned char>(a[i - 1])] = i;
  }
  return std::min(at(m + 1, n + 1), kFar);
}

}  // namespace harvane
