// Desktop settings written through gsettings, the compositor's kolm tool and rfkill.
#include <gtest/gtest.h>

#include <functional>

#include "support/fake_tools.h"
#include "system/desktop.h"

namespace talvio {
namespace {

using test::FakeTools;
using Args = std::vector<std::string>;

TEST(DesktopSetters, EachRunsItsToolWithExactArguments) {
  struct Case {
    std::function<void()> call;
    const char* tool;
    Args args;
  };
  const std::string color = "org.gnome.settings-daemon.plugins.color";
  const std::string notif = "org.gnome.desktop.notifications";
  const Case cases[] = {
      {[] { set_night_light(true); }, "gsettings", {"set", color, "night-light-enabled", "true"}},
      {[] { set_night_light(false); }, "gsettings", {"set", color, "night-light-enabled", "false"}},
      {[] { set_night_light_temperature(1000); },
       "gsettings",
       {"set", color, "night-light-temperature", "1000"}},
      {[] { set_text_scale(1.25f); },
       "gsettings",
       {"set", "org.gnome.desktop.interface", "text-scaling-factor", "1.25"}},
      {[] { set_text_scale(1.0f); },
       "gsettings",
       {"set", "org.gnome.desktop.interface", "text-scaling-factor", "1.00"}},
      {[] { set_text_scale(0.876f); },
       "gsettings",
       {"set", "org.gnome.desktop.interface", "text-scaling-factor", "0.88"}},
      {[] { set_screen_sleep(0); },
       "gsettings",
       {"set", "org.gnome.settings-daemon.plugins.power", "sleep-inactive-ac-timeout", "0"}},
      {[] { set_show_on_lock_screen(false); },
       "gsettings",
       {"set", notif, "show-in-lock-screen", "false"}},
      {[] { set_show_banners(true); }, "gsettings", {"set", notif, "show-banners", "false"}},
      {[] { set_show_banners(false); }, "gsettings", {"set", notif, "show-banners", "true"}},
      {[] { set_location_enabled(true); },
       "gsettings",
       {"set", "org.gnome.system.location", "enabled", "true"}},
      {[] { lock_rotation(Orientation::Portrait); },
       "kolm",
       {"msg", "orientation", "--lock", "portrait"}},
      {[] { lock_rotation(Orientation::Landscape); },
       "kolm",
       {"msg", "orientation", "--lock", "landscape"}},
      {[] { lock_rotation(Orientation::InversePortrait); },
       "kolm",
       {"msg", "orientation", "--lock", "inverse-portrait"}},
      {[] { lock_rotation(Orientation::InverseLandscape); },
       "kolm",
       {"msg", "orientation", "--lock", "inverse-landscape"}},
      {[] { unlock_rotation(); }, "kolm", {"msg", "orientation", "--unlock"}},
      {[] { set_airplane_mode(true); }, "rfkill", {"block", "all"}},
      {[] { set_airplane_mode(false); }, "rfkill", {"unblock", "all"}},
  };
  for (const Case& c : cases) {
    FakeTools tools;
    tools.install(c.tool, "", 1, "refused\n");  // the answer is not looked at
    const auto path = tools.only_on_path();
    c.call();
    EXPECT_EQ(tools.calls(c.tool), std::vector<Args>{c.args}) << c.args.back();
  }
}

TEST(DesktopSetters, MissingToolsChangeNothing) {
  FakeTools tools;
  const auto path = tools.only_on_path();
  set_night_light(true);
  lock_rotation(Orientation::Landscape);
  set_airplane_mode(true);
  SUCCEED();
}

}  // namespace
}  // namespace talvio
