// Desktop settings written through gsettings, the compositor's kolm tool and rfkill.
#include <gtest/gtest.h>

#include <functional>

#include "support/fake_tools.h"
#include "system/desktop.h"

namespace talvio {
namespace {

using test::FakeTools;
using Args = std::vector<std::string>;

// Each row names a setter, the one tool it must run and that tool's exact argument list; every row
// is run twice, with the tool exiting 0 and then 1.
TEST(DesktopSetters, EachRunsItsToolWithExactArguments) {
  struct Case {
    std::function<bool()> call;
    const char* tool;
    Args args;
  };
  // Schema names used by several rows, written once so the rows cannot drift apart.
  const std::string color = "org.gnome.settings-daemon.plugins.color";
  const std::string notif = "org.gnome.desktop.notifications";
  // Text scales are written with two decimals: 1.0f becomes "1.00" and 0.876f is rounded to
  // "0.88".
  const Case cases[] = {
      {[] { return set_night_light(true); },
       "gsettings",
       {"set", color, "night-light-enabled", "true"}},
      {[] { return set_night_light(false); },
       "gsettings",
       {"set", color, "night-light-enabled", "false"}},
      {[] { return set_night_light_temperature(1000); },
       "gsettings",
       {"set", color, "night-light-temperature", "1000"}},
      {[] { return set_text_scale(1.25f); },
       "gsettings",
       {"set", "org.gnome.desktop.interface", "text-scaling-factor", "1.25"}},
      {[] { return set_text_scale(1.0f); },
       "gsettings",
       {"set", "org.gnome.desktop.interface", "text-scaling-factor", "1.00"}},
      {[] { return set_text_scale(0.876f); },
       "gsettings",
       {"set", "org.gnome.desktop.interface", "text-scaling-factor", "0.88"}},
      {[] { return set_screen_sleep(0); },
       "gsettings",
       {"set", "org.gnome.settings-daemon.plugins.power", "sleep-inactive-ac-timeout", "0"}},
      {[] { return set_show_on_lock_screen(false); },
       "gsettings",
       {"set", notif, "show-in-lock-screen", "false"}},
      {[] { return set_show_banners(true); }, "gsettings", {"set", notif, "show-banners", "false"}},
      {[] { return set_show_banners(false); }, "gsettings", {"set", notif, "show-banners", "true"}},
      {[] { return set_location_enabled(true); },
       "gsettings",
       {"set", "org.gnome.system.location", "enabled", "true"}},
      {[] { return lock_rotation(Orientation::Portrait); },
       "kolm",
       {"msg", "orientation", "--lock", "portrait"}},
      {[] { return lock_rotation(Orientation::Landscape); },
       "kolm",
       {"msg", "orientation", "--lock", "landscape"}},
      {[] { return lock_rotation(Orientation::InversePortrait); },
       "kolm",
       {"msg", "orientation", "--lock", "inverse-portrait"}},
      {[] { return lock_rotation(Orientation::InverseLandscape); },
       "kolm",
       {"msg", "orientation", "--lock", "inverse-landscape"}},
      {[] { return unlock_rotation(); }, "kolm", {"msg", "orientation", "--unlock"}},
      {[] { return set_airplane_mode(true); }, "rfkill", {"block", "all"}},
      {[] { return set_airplane_mode(false); }, "rfkill", {"unblock", "all"}},
  };
  for (const Case& c : cases) {
    // The tool's exit status is the setter's answer: taken only on 0.
    for (const int status : {0, 1}) {
      // A new FakeTools for each round, so calls() holds only this round's run and the previous
      // round's exit status is gone.
      FakeTools tools;
      // On failure the fake also prints "refused"; the setter must still answer false.
      tools.install(c.tool, "", status, status == 0 ? "" : "refused\n");
      // Only the fake folder is searched for programs while `path` lives, so the real gsettings,
      // kolm or rfkill is never reached.
      const auto path = tools.only_on_path();
      // The row's last argument labels a failure, which tells most rows apart.
      EXPECT_EQ(c.call(), status == 0) << c.args.back() << " exiting " << status;
      // There is exactly one run with these arguments whether the tool succeeds or not, so a
      // refusal is not retried.
      EXPECT_EQ(tools.calls(c.tool), std::vector<Args>{c.args}) << c.args.back();
    }
  }
}

// No tool is installed and the fake folder is the only place searched, so every setter finds
// nothing to run.
TEST(DesktopSetters, MissingToolsChangeNothing) {
  FakeTools tools;
  const auto path = tools.only_on_path();
  // One entry per setter; a true from any of them would mean it reports success without running
  // anything.
  const std::function<bool()> setters[] = {
      [] { return set_night_light(true); },
      [] { return set_night_light_temperature(3500); },
      [] { return set_text_scale(1.25f); },
      [] { return set_screen_sleep(300); },
      [] { return set_show_on_lock_screen(true); },
      [] { return set_show_banners(true); },
      [] { return set_location_enabled(true); },
      [] { return lock_rotation(Orientation::Landscape); },
      [] { return unlock_rotation(); },
      [] { return set_airplane_mode(true); },
  };
  // The index identifies the failing entry, since a std::function has nothing printable to show.
  for (std::size_t i = 0; i < std::size(setters); ++i)
    EXPECT_FALSE(setters[i]()) << "setter " << i << " reported a change without its tool";
}

}  // namespace
}  // namespace talvio
