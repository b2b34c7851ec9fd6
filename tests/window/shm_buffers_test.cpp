// Shared-memory buffers against a compositor the test scripts: the formats it advertises are
// recorded and ABGR8888 is used when offered; buffers not on screen give their memory back.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "app_state/app_data.h"
#include "surfaces/handlers.h"
#include "surfaces/render_frame.h"
#include "surfaces/shm_pool.h"
#include "scripted_compositor.h"

namespace fenra {
namespace {

using test_support::ScriptedCompositor;

constexpr std::uint32_t kShmFormatEvent = 0;

// Shared memory this process has mapped and touched, in bytes.
std::size_t resident_shared_memory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssShmem:", 0) == 0) return std::stoul(line.substr(9)) * 1024;
  return 0;
}

TEST(ShmBuffers, AdvertisedFormatsAreRecordedAndAbgrIsUsedWhenOffered) {
  struct Case {
    std::vector<std::uint32_t> advertised;
    std::uint32_t format;
    bool swap;
  };
  for (const auto& c :
       {Case{{kShmFormatArgb8888, 1, kShmFormatAbgr8888}, kShmFormatAbgr8888, false},
        Case{{kShmFormatArgb8888, 1}, kShmFormatArgb8888, true}}) {
    ScriptedCompositor comp;
    comp.advertise(&wl_shm_interface, 1);
    AppData app;
    app.globals.shm = static_cast<wl_shm*>(comp.bind(&wl_shm_interface, 1));
    attach_shm_listener(app.globals);
    comp.pump();
    for (auto f : c.advertised) comp.post(comp.newest("wl_shm"), kShmFormatEvent, f);
    comp.pump();
    EXPECT_EQ(app.globals.shm_formats, c.advertised);
    const auto [format, swap] = choose_shm_format(app.globals.shm_formats);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(swap, c.swap);

    auto pool = SlotPool::create(app.globals.shm, 64 * 32 * 4);
    ASSERT_TRUE(pool.ok());
    auto slot = (*pool)->acquire(64, 32, format);
    ASSERT_TRUE(slot.ok());
    comp.pump();
    auto made = comp.requests("wl_shm_pool", "create_buffer");
    ASSERT_EQ(made.size(), 1u);
    // offset, width, height, stride, format
    EXPECT_EQ(made[0].ints, (std::vector<std::int64_t>{0, 64, 32, 256, format}));
    pool.value().reset();
    app.globals.shm_formats.clear();
    wl_shm_destroy(app.globals.shm);
    app.globals.shm = nullptr;
    comp.pump();
  }
}

TEST(ShmBuffers, IdleBuffersGiveTheirMemoryBackAndTheShownOneKeepsItsFrame) {
  ScriptedCompositor comp;
  comp.advertise(&wl_shm_interface, 1);
  auto* shm = static_cast<wl_shm*>(comp.bind(&wl_shm_interface, 1));
  constexpr std::int32_t W = 512, H = 512;
  constexpr std::size_t kBytes = std::size_t{W} * H * 4;
  auto pool = SlotPool::create(shm, 2 * kBytes);
  ASSERT_TRUE(pool.ok());
  SlotPool& p = **pool;
  auto shown = p.acquire(W, H, kShmFormatAbgr8888);
  auto spare = p.acquire(W, H, kShmFormatAbgr8888);
  ASSERT_TRUE(shown.ok() && spare.ok());
  std::memset(p.pixels(**shown), 0x7F, kBytes);
  std::memset(p.pixels(**spare), 0x3C, kBytes);
  p.release(*spare);  // the compositor let go of it; the other one is on screen

  const std::size_t before = resident_shared_memory();
  auto emptied = p.release_idle_memory(*shown);
  const std::size_t after = resident_shared_memory();
  ASSERT_EQ(emptied, std::vector<const ShmSlot*>{*spare});
  EXPECT_GE(before - after, kBytes * 9 / 10);

  auto kept = p.bytes_of(*shown);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(std::all_of(kept->begin(), kept->end(), [](auto b) { return b == 0x7F; }));
  auto gone = p.bytes_of(*spare);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(std::all_of(gone->begin(), gone->end(), [](auto b) { return b == 0; }));
  // A busy buffer is never emptied, and the emptied one is handed out again as it was.
  (*shown)->busy = true;
  EXPECT_TRUE(p.release_idle_memory(nullptr).size() == 1u);
  auto again = p.acquire(W, H, kShmFormatAbgr8888);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *spare);
  EXPECT_EQ(p.slot_count(), 2u);
  pool.value().reset();
  wl_shm_destroy(shm);
  comp.pump();
}

// A new or emptied buffer is filled with its first frame's clear colour by writing the pool's
// file: every pixel holds it, and the pages are not faulted in through this process's mapping
// (on a virtual machine each such first touch costs about as much as drawing the page).
TEST(ShmBuffers, AFilledBufferHoldsThePixelEverywhereWithoutItsPagesBeingTouched) {
  ScriptedCompositor comp;
  comp.advertise(&wl_shm_interface, 1);
  auto* shm = static_cast<wl_shm*>(comp.bind(&wl_shm_interface, 1));
  constexpr std::int32_t W = 512, H = 512;
  constexpr std::size_t kBytes = std::size_t{W} * H * 4;
  auto pool = SlotPool::create(shm, 2 * kBytes);
  ASSERT_TRUE(pool.ok());
  SlotPool& p = **pool;
  auto shown = p.acquire(W, H, kShmFormatAbgr8888);
  auto spare = p.acquire(W, H, kShmFormatAbgr8888);
  ASSERT_TRUE(shown.ok() && spare.ok());
  // Never drawn into: zeros.
  EXPECT_EQ((*spare)->uniform, std::optional<std::uint32_t>(0));
  std::memset(p.pixels(**shown), 0x7F, kBytes);
  std::memset(p.pixels(**spare), 0x3C, kBytes);
  (*spare)->uniform.reset();  // drawn into, as a presenter marks it
  p.release(*spare);
  ASSERT_EQ(p.release_idle_memory(*shown), std::vector<const ShmSlot*>{*spare});
  EXPECT_EQ((*spare)->uniform, std::optional<std::uint32_t>(0));

  constexpr std::uint32_t kPixel = 0xF8F6F5FFu;
  const std::size_t before = resident_shared_memory();
  ASSERT_TRUE(p.fill(**spare, kPixel));
  const std::size_t after = resident_shared_memory();
  EXPECT_LT(after, before + kBytes / 10) << "the fill touched the pages through the mapping";
  EXPECT_EQ((*spare)->uniform, std::optional<std::uint32_t>(kPixel));
  auto filled = p.bytes_of(*spare);
  ASSERT_TRUE(filled);
  ASSERT_EQ(filled->size(), kBytes);
  for (std::size_t i = 0; i < kBytes; i += 4) {
    std::uint32_t v;
    std::memcpy(&v, filled->data() + i, 4);
    ASSERT_EQ(v, kPixel) << "at byte " << i;
  }
  // The shown buffer is left as it was.
  auto kept = p.bytes_of(*shown);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(std::all_of(kept->begin(), kept->end(), [](auto b) { return b == 0x7F; }));
  pool.value().reset();
  wl_shm_destroy(shm);
  comp.pump();
}

}  // namespace
}  // namespace fenra
