#pragma once
// Common ground for page tests: English texts, a theme with the icons the pages ask for (or
// one without any), and reading messages back out of the tree.

#include <fenra/theme.h>
#include <fenra/translations.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/msg.h"
#include "app/state.h"
#include "canvas/text_scale.h"
#include "i18n.h"
#include "support/temp_env.h"
#include "support/tree_query.h"
#include "theme/active.h"

namespace talvio::test {

inline fenra::Theme icon_theme() {
  fenra::Theme t;
  t.id = "pages-icons";
  t.name = t.id;
  t.folder = std::filesystem::path(TALVIO_SOURCE_DIR) / "tests/fixtures/themes/pages-icons";
  return t;
}

inline fenra::Theme bare_theme() {
  fenra::Theme t;
  t.id = "bare";
  t.name = t.id;
  return t;
}

// The message a widget carries, or nothing.
inline std::optional<Msg> msg_of(const fenra::Message& m) {
  if (const auto* msg = from_message(m)) return *msg;
  return std::nullopt;
}

class PageTest : public testing::Test {
 protected:
  void SetUp() override {
    fenra::set_current_locale("en");
    fenra::set_active_theme(icon_theme());
    fenra::set_dark(false);
  }
  void TearDown() override { fenra::set_current_locale("en"); }

  State state;
};

// Pages drawn in the repository's default theme, light, as the program draws them; the text
// scale a case raises is put back after it.
class DefaultThemePageTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    fenra::reset_active_theme_for_tests();
    ScopedEnv dir("FENRA_THEMES_DIR", std::string(TALVIO_SOURCE_DIR) + "/themes");
    auto theme = fenra::load_theme("default");
    ASSERT_TRUE(theme.ok());
    fenra::set_active_theme(std::move(theme.value()));
    fenra::set_dark(false);
  }
  void TearDown() override {
    fenra::set_text_scale(1);
    fenra::reset_active_theme_for_tests();
    PageTest::TearDown();
  }
};

}  // namespace talvio::test
