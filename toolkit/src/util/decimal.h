#pragma once
// Counts too wide for a 64-bit integer (a byte count of two 32-bit sides times four) written in
// decimal, for the lines that refuse such sizes.

#include <string>

namespace fenra {

inline std::string decimal_text(unsigned __int128 v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

}  // namespace fenra
