/*
 * One-shot digest of a byte span, fed through a fresh SipState and finished once.
 */
#include "util/siphash.h"

namespace fenra {

std::uint64_t siphash13(std::span<const std::uint8_t> bytes) {
  SipState s;
  s.write(bytes.data(), bytes.size());
  return s.finish();
}

}  // namespace fenra
