/*
 * Tests merge_id_lists, which joins two redraw requests. A request is either a list of surface ids
 * or nullopt, meaning every surface. Lists are joined in order, adding ids from the second list
 * that are not already present. A nullopt on either side makes the result nullopt.
 */
#include "surfaces/redraw_request.h"

#include <gtest/gtest.h>

namespace fenra {
namespace {

SurfaceId main_id() {
  return SurfaceId::main();
}
SurfaceId overlay(int n) {
  return SurfaceId::overlay(OverlayId{n});
}

TEST(RedrawRequests, MergeKeepsOrderDropsRepeatsAndAbsentMeansEverySurface) {
  using List = std::vector<SurfaceId>;
  struct Case {
    RedrawRequest a, b, expected;
  };
  const Case cases[] = {
      {List{main_id(), overlay(3)}, List{overlay(3), overlay(4)},
       List{main_id(), overlay(3), overlay(4)}},
      {List{}, List{}, List{}},
      {List{main_id()}, std::nullopt, std::nullopt},
      {std::nullopt, List{}, std::nullopt},
      // Repeats already inside the first list stay; repeats within the second are dropped.
      {List{overlay(1), overlay(1)}, List{overlay(2), overlay(2), main_id()},
       List{overlay(1), overlay(1), overlay(2), main_id()}},
  };
  for (const auto& k : cases) EXPECT_EQ(merge_id_lists(k.a, k.b), k.expected);
}

TEST(RedrawRequests, OneHandledMessageRedrawsEverySurface) {
  // A turn starts as an empty list, meaning no surface. Merging a message's nullopt makes it a
  // redraw of every surface.
  RedrawRequest turn = std::vector<SurfaceId>{};
  turn = merge_id_lists(std::move(turn), std::nullopt);
  EXPECT_FALSE(turn.has_value());
}

}  // namespace
}  // namespace fenra
