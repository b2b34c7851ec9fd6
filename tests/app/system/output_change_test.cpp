// A change of one output: whether a listing shows it taken.

#include "system/output_change.h"

#include <gtest/gtest.h>

namespace talvio {
namespace {

// One output that is lit, scaled by 1.5, running a given mode and placed at (1280, 0), in extend
// mode; each case asks whether this listing already reflects a requested change.
TEST(OutputChange, AListingShowsAChangeWhenItHoldsWhatWasAsked) {
  OutputList listing;
  Output o;
  o.connector = "HDMI-A-1";
  o.enabled = true;
  o.scale = 1.5;
  o.current_mode = "1920x1080@60.000";
  o.position = std::make_pair(1280, 0);
  listing.outputs = {o};
  listing.extend = true;
  struct Case {
    const char* what;
    OutputChange change;
    bool shown;
  };
  // An output that is not listed counts as off. The float 1.5f widens to exactly 1.5, so it
  // matches the listed scale, and a requested scale of 0.0 matches only a listed 0.0.
  const Case cases[] = {
      {"lit, asked on", {OutputChange::Enabled{"HDMI-A-1", true}}, true},
      {"lit, asked off", {OutputChange::Enabled{"HDMI-A-1", false}}, false},
      {"not listed, asked off", {OutputChange::Enabled{"DP-1", false}}, true},
      {"not listed, asked on", {OutputChange::Enabled{"DP-1", true}}, false},
      {"the scale asked", {OutputChange::Scale{"HDMI-A-1", static_cast<double>(1.5f)}}, true},
      {"another scale", {OutputChange::Scale{"HDMI-A-1", 1.75}}, false},
      {"automatic, a scale listed", {OutputChange::Scale{"HDMI-A-1", 0.0}}, false},
      {"the mode asked", {OutputChange::Mode{"HDMI-A-1", "1920x1080@60.000"}}, true},
      {"another mode", {OutputChange::Mode{"HDMI-A-1", "1280x720@60.000"}}, false},
      {"the place asked", {OutputChange::Position{"HDMI-A-1", 1280, 0}}, true},
      {"another place", {OutputChange::Position{"HDMI-A-1", -1920, 0}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(change_shown(c.change, listing), c.shown) << c.what;
  // The flag passed in is compared with the listing's `extend`, which is true here.
  EXPECT_TRUE(display_mode_shown(true, listing));
  EXPECT_FALSE(display_mode_shown(false, listing));
  // With the listed scale set to 0.0, the automatic request now matches.
  listing.outputs[0].scale = 0.0;
  EXPECT_TRUE(change_shown({OutputChange::Scale{"HDMI-A-1", 0.0}}, listing));
}

}  // namespace
}  // namespace talvio
