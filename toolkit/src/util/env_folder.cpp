/*
 * Turns environment variables into folders and accepts only absolute paths: an unset, empty or
 * relative value counts as absent.
 */
#include "fenra/env_folder.h"

#include <cstdlib>

namespace fenra {

namespace {

std::optional<std::string> env_value(const char* name) {
  const char* v = std::getenv(name);
  // Unset and set-but-empty stay distinct here, and folder_named treats both as absent.
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

}  // namespace

std::optional<std::filesystem::path> folder_named(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

std::optional<std::filesystem::path> base_folder(const std::optional<std::string>& xdg_value,
                                                 const std::optional<std::string>& home_value,
                                                 std::string_view under_home) {
  // The XDG variable wins. With XDG_CONFIG_HOME="config" (relative) and HOME="/home/u", under_home
  // ".config" gives /home/u/.config.
  if (auto xdg = folder_named(xdg_value)) return xdg;
  if (auto home = folder_named(home_value)) return *home / under_home;
  return std::nullopt;
}

std::optional<std::filesystem::path> env_folder(const char* name) {
  return folder_named(env_value(name));
}

std::optional<std::filesystem::path> env_base_folder(const char* xdg_name,
                                                     std::string_view under_home) {
  return base_folder(env_value(xdg_name), env_value("HOME"), under_home);
}

}  // namespace fenra
