// libFuzzer entry of one target; FUZZ_TARGET names its entry in entries.h.
#include <cstddef>
#include <cstdint>

#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  talvio::fuzz::FUZZ_TARGET(data, size);
  return 0;
}
