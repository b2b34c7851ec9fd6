// The real program under a private headless sway, driven by a synthetic mouse: the wheel
// scrolls the home page's list, and a click on the Wi-Fi row opens the Wi-Fi page. Where the
// rows are is learnt from the same view and layout code the program draws with, laid out
// off screen at the output's size.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <thread>
#include <variant>

#include "app/msg.h"
#include "app/state.h"
#include "draw/surface.h"
#include "laid_out_view.h"
#include "fenra/translations.h"
#include "program_fixture.h"
#include "ui/view.h"

namespace {

using namespace std::chrono_literals;
using test_support::RgbaImage;

constexpr std::uint32_t kWidth = 1280, kHeight = 800;

using test_support::DiscardingPresenter;

struct HomeLayout {
  fenra::Rect wifi_row;
  fenra::Rect list;
};

// The home page of a fresh state (no Wi-Fi service: no status line under the row), laid out
// at the output's size.
std::optional<HomeLayout> home_layout() {
  fenra::set_current_locale("en");
  talvio::State state;
  const fenra::FrameRecord record = e2e::laid_out(talvio::view(state), kWidth, kHeight);
  HomeLayout out;
  bool found = false;
  for (const auto& r : record.hit_regions) {
    auto m = fenra::outcome_message(r.interaction);
    const talvio::Msg* msg = talvio::from_message(m);
    if (!msg) continue;
    auto* nav = std::get_if<talvio::Msg::Navigate>(&msg->value);
    if (nav && nav->page == talvio::Page::Wifi) {
      out.wifi_row = r.rect;
      found = true;
    }
  }
  if (!found || record.scroll_regions.empty()) return std::nullopt;
  out.list = record.scroll_regions.front().rect;
  return out;
}

bool same_rows(const RgbaImage& a, int ya, const RgbaImage& b, int yb, int x0, int x1) {
  return std::equal(a.at(x0, ya), a.at(x1, ya), b.at(x0, yb));
}

// The program with a temporary home, its own session bus and no system bus, drawn in software.
class HomePagePointer : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_ = home_layout();
    ASSERT_TRUE(layout_);
    // The synthetic pointer first, so the seat has a pointer when the window maps.
    ASSERT_TRUE(desktop_.start());
    pointer_ = &desktop_.pointer();
    shot_ = launch({});
    ASSERT_TRUE(shot_) << program_.err();
  }

  // Starts the program (with extra arguments) and waits for its window to settle; the
  // screenshot of it.
  std::optional<RgbaImage> launch(const std::vector<std::string>& extra, int rows = kHeight) {
    if (!desktop_.launch({.args = extra})) return std::nullopt;
    // Park the pointer in the bottom corner, away from any row, before the first shot.
    pointer_->move_to(kWidth - 4, kHeight - 4);
    return settled_shot(rows);
  }

  void stop_program() { EXPECT_EQ(desktop_.stop(), 0) << program_.err(); }

  void TearDown() override {
    if (desktop_.running()) stop_program();
  }

  // A screenshot once two in a row agree in their top `rows` (drawing there has settled; an
  // animation below may go on); none after 8 s.
  std::optional<RgbaImage> settled_shot(int rows = kHeight) { return desktop_.settled_shot(rows); }

  // A screenshot whose top `rows` have settled and differ from those of `before`; none when
  // they stayed the same for 15 s.
  std::optional<RgbaImage> changed_shot(const RgbaImage& before, int rows = kHeight) {
    const auto end = std::chrono::steady_clock::now() + 15000ms;
    while (std::chrono::steady_clock::now() < end) {
      auto img = settled_shot(rows);
      if (img && !e2e::same_top_rows(*img, before, rows)) return img;
    }
    return std::nullopt;
  }

  e2e::Desktop desktop_{{.system_bus = false, .pointer = true}};
  test_support::Child& program_ = desktop_.program();
  test_support::VirtualPointer* pointer_ = nullptr;
  std::optional<HomeLayout> layout_;
  std::optional<RgbaImage> shot_;
};

TEST_F(HomePagePointer, WheelDownMovesTheListUp) {
  const auto& list = layout_->list;
  const auto x = static_cast<std::uint32_t>(list.x + list.width / 2);
  // Low in the list, so the hovered row's tint and the drawn cursor stay clear of the band
  // compared below.
  const auto y = static_cast<std::uint32_t>(list.y + list.height - 12);
  pointer_->move_to(x, y);
  pointer_->move_to(x + 2, y);
  auto hovered = settled_shot();
  ASSERT_TRUE(hovered);
  pointer_->wheel(2);
  auto after = changed_shot(*hovered);
  ASSERT_TRUE(after) << "the wheel changed nothing on screen";

  // The list's content moved up by some distance d: a band of the list as it is now equals
  // the band d pixels lower before the wheel turned.
  const int x0 = static_cast<int>(list.x) + 1, x1 = static_cast<int>(list.x + list.width) - 1;
  const int bottom = static_cast<int>(list.y + list.height) - 4;
  const int band = 24;
  // The band starts just above the first line of text now at the top of the list (a band of one
  // flat colour would match anywhere and prove nothing).
  auto flat = [&](const RgbaImage& img, int y) {
    for (int x = x0; x < x1; ++x)
      if (!std::equal(img.at(x, y), img.at(x, y) + 4, img.at(x0, y))) return false;
    return true;
  };
  int top = static_cast<int>(list.y) + 4;
  while (top < bottom && flat(*after, top)) ++top;
  top -= 2;
  ASSERT_LT(top + band, bottom);
  std::optional<int> shift;
  for (int d = 1; top + band + d < bottom && !shift; ++d) {
    bool match = true;
    for (int row = top; row < top + band && match; ++row)
      match = same_rows(*after, row, *hovered, row + d, x0, x1);
    if (match) shift = d;
  }
  ASSERT_TRUE(shift) << "no upward shift of the list content found";
  EXPECT_GT(*shift, 0);
  // The page above the list (title and search field) stayed where it was.
  for (int row = 0; row < static_cast<int>(list.y) - 2; ++row)
    ASSERT_TRUE(same_rows(*after, row, *hovered, row, 0, static_cast<int>(kWidth))) << row;
}

TEST_F(HomePagePointer, ClickingTheWifiRowOpensTheWifiPage) {
  const auto& row = layout_->wifi_row;
  const auto x = static_cast<std::uint32_t>(row.x + row.width / 2);
  const auto y = static_cast<std::uint32_t>(row.y + row.height / 2);
  pointer_->move_to(x, y);
  pointer_->move_to(x + 2, y);
  pointer_->click();
  // Move away so no hover tint remains on the new page.
  pointer_->move_to(kWidth - 4, kHeight - 4);
  // The Wi-Fi page may animate its scan below the header; only the heading area must settle.
  const int heading_bottom = static_cast<int>(layout_->list.y) - 2;
  auto after = changed_shot(*shot_, heading_bottom);
  ASSERT_TRUE(after) << "the click changed nothing at the top of the window";
  std::string tree = desktop_.rig().stable_tree();
  EXPECT_NE(tree.find("\"name\": \"Talvio Settings\""), std::string::npos) << tree;

  // The heading area now shows what the program shows when started on the Wi-Fi page.
  stop_program();
  auto direct = launch({"--screen", "wifi"}, heading_bottom);
  ASSERT_TRUE(direct) << program_.err();
  int differing_rows = 0;
  for (int r = 0; r < heading_bottom; ++r)
    if (!same_rows(*after, r, *direct, r, 0, static_cast<int>(kWidth))) ++differing_rows;
  EXPECT_EQ(differing_rows, 0);
}

}  // namespace
