#pragma once
// SipHash-1-3 with both keys 0: the toolkit's stable digest for cache keys and for ids derived
// from names, so the same input gives the same number in every run.

#include <cstddef>
#include <cstdint>
#include <span>

namespace fenra {

// Streaming form: write bytes, then finish once.
struct SipState {
  std::uint64_t v0 = 0x736f6d6570736575ull, v1 = 0x646f72616e646f6dull, v2 = 0x6c7967656e657261ull,
                v3 = 0x7465646279746573ull;
  std::uint64_t tail = 0;
  std::size_t ntail = 0, total = 0;
  static std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void word(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
  void write(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      tail |= static_cast<std::uint64_t>(p[i]) << (8 * ntail);
      if (++ntail == 8) {
        word(tail);
        tail = 0;
        ntail = 0;
      }
    }
    total += n;
  }
  void write_u64(std::uint64_t v) {
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    write(b, 8);
  }
  std::uint64_t finish() {
    word(tail | (static_cast<std::uint64_t>(total & 0xff) << 56));
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

std::uint64_t siphash13(std::span<const std::uint8_t> bytes);

}  // namespace fenra
