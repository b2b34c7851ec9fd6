// Cost of dispatching one pointer motion over a page with 200 hit regions: hover search, the
// press state's motion classification and the cursor-shape choice.
#include <benchmark/benchmark.h>

#include "app_state/app_data.h"
#include "input/pointer/pointer.h"
#include "support/quiet_app.h"

namespace {

void BM_PointerMotionOver200Regions(benchmark::State& state) {
  fenra::AppData app;
  app.app = std::make_unique<test_support::QuietApp>("bench");
  app.surfaces.main.width = 1000;
  app.surfaces.main.height = 12000;
  for (std::uint64_t i = 0; i < 200; ++i) {
    fenra::HitRegion r;
    r.widget_index = i;
    r.rect = {0, static_cast<float>(i) * 60.0f, 1000, 56};
    fenra::Interaction::ListItem item;
    item.message = fenra::Message::of(static_cast<int>(i));
    r.interaction.kind = item;
    if (i % 4 == 0) r.tooltip = "row";
    app.surfaces.main.hit_regions.push_back(std::move(r));
  }
  double y = 0;
  for (auto _ : state) {
    y = y >= 11900 ? 0 : y + 7;
    fenra::pointer_frame(app.input_context,
                         {{fenra::SurfaceId::main(), fenra::PointerEvent::Motion{500, y}}});
    benchmark::DoNotOptimize(app.surfaces.main.hovered_key);
  }
}
BENCHMARK(BM_PointerMotionOver200Regions);

}  // namespace
