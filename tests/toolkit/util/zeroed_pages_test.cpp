/*
 * Checks ZeroedPages, an owning buffer that starts zero-filled and writable at the asked size, and
 * is empty at size zero or when default-built. It also checks that a move passes the same memory
 * to the new owner and empties the source, and that populate_pages leaves bytes unchanged and
 * accepts a null pointer.
 */
#include "util/zeroed_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace fenra {
namespace {

TEST(ZeroedPages, GivesZeroedWritableMemoryOfTheAskedSize) {
  // Below and above the size where the memory comes from the kernel instead of the heap.
  for (std::size_t bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{1000 * 1000 + 3},
                            std::size_t{4 * 1024 * 1024}}) {
    ZeroedPages p(bytes);
    ASSERT_EQ(p.size(), bytes);
    ASSERT_EQ(p.span().size(), bytes);
    EXPECT_TRUE(std::all_of(p.data(), p.data() + bytes, [](std::uint8_t b) { return b == 0; }));
    // Writing every byte and reading back the last one shows the whole range is writable, not only
    // readable.
    std::memset(p.data(), 0xab, bytes);
    EXPECT_EQ(p.data()[bytes - 1], 0xab);
  }
  EXPECT_TRUE(ZeroedPages(0).empty());
  EXPECT_TRUE(ZeroedPages().empty());
}

TEST(ZeroedPages, MovingHandsTheMemoryOver) {
  ZeroedPages a(2 * 1024 * 1024);
  a.data()[7] = 3;
  std::uint8_t* where = a.data();
  ZeroedPages b(std::move(a));
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b.data(), where);
  EXPECT_EQ(b.data()[7], 3);
  ZeroedPages c(16);
  // Move-assigning over a 16-byte buffer: c takes a's original pointer and its 2 MiB size, and b
  // is left empty.
  c = std::move(b);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(c.data(), where);
  EXPECT_EQ(c.size(), 2u * 1024 * 1024);
}

TEST(ZeroedPages, PopulatingKeepsTheContent) {
  std::vector<std::uint8_t> bytes(300000, 7);
  // The range starts 5 bytes in and ends 4 bytes short of the end (5 + 299991 = 299996), so it
  // does not line up with the vector's edges.
  populate_pages(bytes.data() + 5, bytes.size() - 9);
  // A null start with a nonzero length must be accepted; the test only needs it to return.
  populate_pages(nullptr, 10);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 7; }));
}

}  // namespace
}  // namespace fenra
