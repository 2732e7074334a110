#pragma once
// Whether two texts are the same, compared inline: class and member names are short, and a call to
// memcmp costs more than comparing them eight bytes at a time (the last word overlapping the one
// before). Used where a knowledge load compares names by the thousand.

#include <cstdint>
#include <cstring>
#include <string_view>

[[gnu::always_inline]] inline bool QivSameText(std::string_view a, std::string_view b)
{
  const std::size_t n = a.size();
  if (n != b.size())
    return false;
  const char* p    = a.data();
  const char* q    = b.data();
  const auto  word = [](const char* at)
  {
    std::uint64_t w = 0;
    std::memcpy(&w, at, 8);
    return w;
  };
  if (n >= 8)
  {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (word(p + i) != word(q + i))
        return false;
    return word(p + n - 8) == word(q + n - 8);
  }
  if (n >= 4)
  {
    std::uint32_t x = 0, y = 0, z = 0, w = 0;
    std::memcpy(&x, p, 4);
    std::memcpy(&y, q, 4);
    std::memcpy(&z, p + n - 4, 4);
    std::memcpy(&w, q + n - 4, 4);
    return x == y && z == w;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != q[i])
      return false;
  return true;
}
