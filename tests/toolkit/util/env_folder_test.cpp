/*
 * Checks how a folder is picked from environment values: only an absolute value names a folder,
 * and a base folder is the XDG value when that is absolute, otherwise the home value joined with a
 * suffix when home is absolute. The env_ functions apply the same rules to variables set through
 * ScopedEnv.
 */
#include "fenra/env_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/temp_env.h"

namespace fenra {
namespace {

using talvio::test::ScopedEnv;
using Value = std::optional<std::string>;

// Turns the optional path into an optional string, so results compare with the cases and print
// readably.
std::optional<std::string> text(const std::optional<std::filesystem::path>& p) {
  return p ? std::optional<std::string>(p->string()) : std::nullopt;
}

// Absolute means starting with "/": nothing is trimmed, expanded or normalized, so " /state" and
// "~/state" are refused while "/home/u/../v" and a trailing slash come back unchanged.
TEST(EnvFolder, OnlyAnAbsoluteValueNamesAFolder) {
  struct Case {
    Value value;
    Value folder;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt}, {"", std::nullopt},         {"state", std::nullopt},
      {"./state", std::nullopt},    {"../state", std::nullopt}, {".", std::nullopt},
      {" /state", std::nullopt},    {"~/state", std::nullopt},  {"/", "/"},
      {"/home/u", "/home/u"},       {"/home/u/", "/home/u/"},   {"/home/u/../v", "/home/u/../v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(text(folder_named(c.value)), c.folder);
  }
}

// A relative or empty XDG value is ignored; "/home/u/" joined with ".local/state" gives a single
// slash; a relative, empty or missing home then gives no folder.
TEST(EnvFolder, ABaseFolderIsTheXdgOneElseTheOneUnderHome) {
  struct Case {
    Value xdg, home;
    Value folder;
  };
  const Case cases[] = {
      {"/x", "/home/u", "/x"},
      {"/x", std::nullopt, "/x"},
      {"/x", "home", "/x"},
      {std::nullopt, "/home/u", "/home/u/.local/state"},
      {"", "/home/u", "/home/u/.local/state"},
      {"state", "/home/u", "/home/u/.local/state"},
      {"./state", "/home/u/", "/home/u/.local/state"},
      {std::nullopt, std::nullopt, std::nullopt},
      {"state", std::nullopt, std::nullopt},
      {"state", "home", std::nullopt},
      {std::nullopt, "", std::nullopt},
      {"", "home", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.xdg) + " " + testing::PrintToString(c.home));
    EXPECT_EQ(text(base_folder(c.xdg, c.home, ".local/state")), c.folder);
  }
}

TEST(EnvFolder, TheEnvironmentIsReadByTheSameRule) {
  {
    ScopedEnv xdg("XDG_STATE_HOME", "state"), home("HOME", "/home/u");
    // A relative XDG_STATE_HOME falls back to HOME plus the suffix, and env_folder refuses that
    // same value.
    EXPECT_EQ(text(env_base_folder("XDG_STATE_HOME", ".local/state")), "/home/u/.local/state");
    EXPECT_EQ(text(env_folder("XDG_STATE_HOME")), std::nullopt);
    EXPECT_EQ(text(env_folder("HOME")), "/home/u");
  }
  {
    ScopedEnv xdg("XDG_CACHE_HOME", "/c"), home("HOME", "home");
    EXPECT_EQ(text(env_base_folder("XDG_CACHE_HOME", ".cache")), "/c");
    EXPECT_EQ(text(env_folder("HOME")), std::nullopt);
  }
  {
    // With no XDG value and an empty HOME there is no folder at all.
    ScopedEnv xdg("XDG_CACHE_HOME", std::nullopt), home("HOME", "");
    EXPECT_EQ(text(env_base_folder("XDG_CACHE_HOME", ".cache")), std::nullopt);
  }
}

}  // namespace
}  // namespace fenra
