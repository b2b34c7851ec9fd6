// Every control a page shows is read out by a name a listener understands: the real view, laid
// out and drawn as the window draws it, with icons and with the glyphs drawn in their place.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/page.h"
#include "draw/layout.h"
#include "draw/software.h"
#include "page_fixture.h"
#include "ui/view.h"

namespace talvio::test {
namespace {

// A name says something when it holds a letter or digit of some script; arrows, bullets and
// other symbols alone (U+2000..U+2FFF, ASCII punctuation) say nothing when read out.
bool speaks(const std::string& name) {
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    char32_t cp = c;
    std::size_t len = 1;
    if (c >= 0xf0) {
      cp = c & 0x07u, len = 4;
    } else if (c >= 0xe0) {
      cp = c & 0x0fu, len = 3;
    } else if (c >= 0xc0) {
      cp = c & 0x1fu, len = 2;
    }
    for (std::size_t k = 1; k < len && i + k < name.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3fu);
    i += len;
    const bool ascii_alnum =
        (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    if (ascii_alnum || (cp >= 0xc0 && cp < 0x2000) || cp >= 0x3000) return true;
  }
  return false;
}

const char* role_of(const fenra::Interaction& i) {
  using I = fenra::Interaction;
  return std::visit(
      [](const auto& k) -> const char* {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, I::None>) return nullptr;
        if constexpr (std::is_same_v<K, I::Press> || std::is_same_v<K, I::WindowControl>)
          return "button";
        if constexpr (std::is_same_v<K, I::Switch>) return "toggle";
        if constexpr (std::is_same_v<K, I::Checkbox>) return "check box";
        if constexpr (std::is_same_v<K, I::RadioButton>) return "radio";
        if constexpr (std::is_same_v<K, I::ListItem>) return "list item";
        if constexpr (std::is_same_v<K, I::TextEdit>) return "entry";
        if constexpr (std::is_same_v<K, I::Slider>) return "slider";
        return nullptr;
      },
      i.kind);
}

Output screen(std::string connector, bool primary, std::pair<std::int32_t, std::int32_t> at) {
  Output o;
  o.connector = std::move(connector);
  o.primary = primary;
  o.enabled = true;
  o.position = at;
  o.scale = 1.5;
  o.current_mode = "1920x1080@60";
  o.modes = {"1920x1080@60", "1280x720@60"};
  o.logical_size = std::pair{1920, 1080};
  return o;
}

// Everything a page can show at once: lists filled, optional controls on, menus and the
// calendar open. Devices without a name are what some hardware reports.
void show_everything(State& s) {
  s.wifi_enabled = true;
  s.networks = {{"Home", true, true, true, 80},
                {"Cafe", false, true, false, 40},
                {"Open", false, false, false, 20}};
  s.connected_ssid = "Home";
  s.selected_ssid = "Cafe";
  s.wifi_error_ssid = "Cafe";
  s.connectivity = 2;
  s.hotspot_active = true;
  s.vpn_connections = {"Office"};
  s.bluetooth_powered = true;
  s.bt_devices = {{"AA:BB:CC:DD:EE:01", "Headset", "audio-headset", true, true},
                  {"AA:BB:CC:DD:EE:02", "", "", false, false},
                  {"AA:BB:CC:DD:EE:03", "Keyboard", "input-keyboard", true, false}};
  s.selected_bt_address = "AA:BB:CC:DD:EE:03";
  s.sinks = {{"Speakers", 1, true}, {"", 2, false}};
  s.sources = {{"Microphone", 3, true}, {"", 4, false}};
  s.display_scale = 1.5f;
  s.night_light_enabled = true;
  s.screen_sleep_s = 300;
  s.rotation_menu_open = true;
  s.outputs = {screen("eDP-1", true, {0, 0}), screen("HDMI-A-1", false, {1920, 0})};
  s.extend_displays = true;
  s.selected_output = "HDMI-A-1";
  s.battery_present = true;
  s.battery_percent = 60;
  s.battery_design_capacity = 5000;
  s.battery_full_capacity = 4500;
  s.battery_cycle_count = 12;
  s.battery_warn_percent = 20;
  s.battery_suspend_percent = 5;
  s.notif_channels = {{"org.example.Mail", "new", "New mail", false},
                      {"org.example.Chat", "dm", "Direct messages", true}};
  s.location_enabled = true;
  s.fingerprint_service_active = true;
  s.fingerprints_enrolled = true;
  s.installed_apps = {{"Files", {"files"}}, {"Terminal", {"term"}}};
  s.update_status = 1;
  s.datetime_set_failed = true;
}

struct Shown {
  const char* theme;
  bool everything;
  Page page;
};

class ControlNames : public PageTest, public testing::WithParamInterface<Shown> {};

TEST_P(ControlNames, EveryControlHasASpokenName) {
  if (std::string(GetParam().theme) == "bare") fenra::set_active_theme(bare_theme());
  state.page = GetParam().page;
  state.ntp_enabled = false;  // the Date & Time page shows its editor
  state.date_picker_open = true;
  if (GetParam().everything) show_everything(state);
  const auto root = view(state);
  fenra::SoftwareCanvas canvas(540, 2400);
  fenra::DrawState st;
  fenra::draw_layout(root, canvas, fenra::Rect{0, 0, 540, 2400}, st, 0);
  std::size_t controls = 0;
  for (const auto& r : st.hit_regions) {
    const char* role = role_of(r.interaction);
    if (!role) continue;
    ++controls;
    const std::string name = r.accessible_name.value_or(r.tooltip.value_or(""));
    EXPECT_TRUE(speaks(name)) << role << " named \"" << name << "\" at " << r.rect.x << ","
                              << r.rect.y;
  }
  EXPECT_GT(controls, 0u);
}

std::vector<Shown> every_page() {
  std::vector<Shown> out;
  for (const char* theme : {"icons", "bare"}) {
    for (const bool everything : {false, true}) {
      for (std::size_t p = 0; p < PAGE_COUNT; ++p)
        out.push_back({theme, everything, static_cast<Page>(p)});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(AllPages, ControlNames, testing::ValuesIn(every_page()),
                         [](const auto& info) {
                           return std::string(info.param.theme) +
                                  (info.param.everything ? "_everything_" : "_") +
                                  std::string(page_id(info.param.page));
                         });

}  // namespace
}  // namespace talvio::test
