// Shared-memory buffers against a compositor the test scripts: the formats it advertises are
// recorded and ABGR8888 is used when offered.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "event_loop/app_data.h"
#include "event_loop/handlers.h"
#include "event_loop/render_frame.h"
#include "event_loop/shm_pool.h"
#include "scripted_compositor.h"

namespace fenra {
namespace {

using test_support::ScriptedCompositor;

constexpr std::uint32_t kShmFormatEvent = 0;

TEST(ShmBuffers, AdvertisedFormatsAreRecordedAndAbgrIsUsedWhenOffered) {
  struct Case {
    std::vector<std::uint32_t> advertised;
    std::uint32_t format;
    bool swap;
  };
  for (const auto& c : {Case{{kShmFormatArgb8888, 1, kShmFormatAbgr8888}, kShmFormatAbgr8888, false},
                        Case{{kShmFormatArgb8888, 1}, kShmFormatArgb8888, true}}) {
    ScriptedCompositor comp;
    comp.advertise(&wl_shm_interface, 1);
    AppData app;
    app.globals.shm = static_cast<wl_shm*>(comp.bind(&wl_shm_interface, 1));
    attach_shm_listener(app);
    comp.pump();
    for (auto f : c.advertised) wl_resource_post_event(comp.newest("wl_shm"), kShmFormatEvent, f);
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

}  // namespace
}  // namespace fenra
