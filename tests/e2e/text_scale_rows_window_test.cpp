// The real program under a private headless sway with the desktop's text size at 2, on a phone's
// 412 x 915 output: on the Wi-Fi page each network from NetworkManager shows its name, whole on as
// many lines as it takes, above its "Secured" or "Open" line, each line apart, none drawn over
// another. Where each row lies comes
// from the same view and layout code laid out in this process; what lies inside it is read from
// the screenshot.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/msg.h"
#include "app/state.h"
#include "software_render/software_canvas.h"
#include "canvas/text_scale.h"
#include "fenra/theme.h"
#include "fenra/translations.h"
#include "laid_out_view.h"
#include "program_fixture.h"
#include "screen_ink.h"
#include "support/nm_mock.h"
#include "support/tree_query.h"
#include "ui/view.h"
#include "widget/list_item.h"

namespace {

using namespace std::chrono_literals;
using fenra::Element;
using test_support::RgbaImage;

constexpr std::uint32_t kWidth = 412, kHeight = 915;
constexpr float kTextScale = 2;

struct Network {
  const char* ssid;
  std::uint8_t strength;
  bool secured;
};
// Strongest first, the order the page lists them in.
constexpr Network kNetworks[] = {
    {"Apartment 04 guest network 5 GHz", 90, true}, {"Harbour", 70, false}, {"Library", 50, true}};

// Where a network's texts go in the window: its row, the part of it the title and the subtitle
// start in (the row without its icon and its value), and how many lines they take.
struct RowArea {
  std::string ssid;
  fenra::Rect row;
  float text_x, text_right;
  std::size_t lines;
};

// The Wi-Fi page as the program shows it with these networks, laid out here at the same text
// scale.
std::vector<RowArea> row_areas() {
  e2e::draw_as_the_program_in_english(kTextScale);
  talvio::State state;
  state.page = talvio::Page::Wifi;
  state.wifi_enabled = true;
  state.connectivity = 4;
  for (const auto& n : kNetworks) {
    talvio::WifiNetwork net;
    net.ssid = n.ssid;
    net.strength = n.strength;
    net.secured = n.secured;
    state.networks.push_back(net);
  }
  const Element tree = talvio::view(state);
  const auto record = e2e::laid_out(tree, kWidth, kHeight);
  fenra::SoftwareCanvas canvas(kWidth, kHeight);
  std::vector<RowArea> out;
  for (const auto& r : record.hit_regions) {
    const talvio::Msg* msg = talvio::from_message(fenra::outcome_message(r.interaction));
    const auto* select = msg ? std::get_if<talvio::Msg::SelectNetwork>(&msg->value) : nullptr;
    if (!select) continue;
    const auto* item = tree::item(tree, select->ssid);
    if (!item) continue;
    const auto at = fenra::list_item_layout(*item, canvas, r.rect);
    out.push_back({select->ssid, r.rect, at.text_x,
                   at.detail ? at.detail->first : r.rect.x + r.rect.width,
                   at.title_lines.size() + at.subtitle_lines.size()});
  }
  fenra::set_text_scale(1);
  return out;
}

TEST(TextScaleWindow, EachNetworksNameSitsAboveItsSecuredOrOpenLine) {
  e2e::Desktop desktop({.width = kWidth, .height = kHeight});
  ASSERT_TRUE(desktop.start());
  desktop.tools().install_script("gsettings",
                                 "case \"$1 $3\" in\n"
                                 "  \"monitor \"*) exec sleep 300 ;;\n"
                                 "  \"get text-scaling-factor\") echo 2.0 ;;\n"
                                 "  *) exit 1 ;;\n"
                                 "esac\n");
  talvio::test::NmMock nm(desktop.bus(), R"({"Connectivity": 4})");
  const auto device = nm.add_wifi_device("wlan0");
  nm.complete_scans(device);
  for (const auto& n : kNetworks) {
    talvio::test::NmMock::AccessPoint ap;
    ap.name = std::string("ap") + std::to_string(n.strength);
    ap.ssid = talvio::test::NmMock::bytes(n.ssid);
    ap.strength = n.strength;
    ap.flags = n.secured ? 0x1 : 0;
    nm.add_access_point(device, ap);
  }
  const auto rows = row_areas();
  ASSERT_EQ(rows.size(), std::size(kNetworks));
  // The long name is too wide for one line at this size: it takes more, never shortened.
  EXPECT_GT(rows[0].lines, 2u) << rows[0].ssid;

  ASSERT_TRUE(desktop.launch(
      {.args = {"--screen", "wifi"}, .env = {"FENRA_THEMES_DIR=" TALVIO_SOURCE_DIR "/themes"}}))
      << desktop.program().err();
  // Each row's texts, once the scan has listed them: a band of ink per line, the name's above the
  // subtitle's with clear rows between them, all inside the row.
  auto apart = [&](const RgbaImage& img, bool report) {
    bool all = true;
    for (const auto& r : rows) {
      const fenra::Rect area{r.text_x, r.row.y, r.text_right - r.text_x, r.row.height};
      const auto bands = e2e::ink_bands(img, area);
      const bool ok = bands.size() == r.lines && bands[0].first > area.y &&
                      bands[1].second < area.y + area.height - 1;
      if (report) {
        std::string seen;
        for (const auto& [top, bottom] : bands)
          seen += " " + std::to_string(top) + "-" + std::to_string(bottom);
        EXPECT_TRUE(ok) << r.ssid << ": ink rows" << seen << " in the row at " << r.row.y << ", "
                        << r.row.height << " px high";
      }
      all = all && ok;
    }
    return all;
  };
  const auto end = std::chrono::steady_clock::now() + 60s;
  std::optional<RgbaImage> last;
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < end) {
    last = desktop.settled_shot();
    shown = last && apart(*last, false);
    if (!shown) std::this_thread::sleep_for(100ms);
  }
  if (!shown && last) apart(*last, true);
  EXPECT_TRUE(shown) << "the rows never showed each name above its line";
  EXPECT_EQ(desktop.stop(), 0) << desktop.program().err();
}

}  // namespace
