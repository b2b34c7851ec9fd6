/*
 * Writes the notification, location and airplane switches by running gsettings or rfkill once per
 * call. run_setter captures the tool's output and drops its outcome, so a refused or failed write
 * leaves no trace here.
 */
#include "system/desktop_privacy_seam.h"

#include <string>
#include <vector>

#include "system/command.h"

namespace talvio {
namespace {

const char* bool_text(bool value) {
  return value ? "true" : "false";
}

void run_setter(const char* program, std::vector<std::string> args) {
  (void)run_command(program, args, Stdio::Capture);
}

}  // namespace

void set_show_on_lock_screen(bool on) {
  run_setter("gsettings",
             {"set", "org.gnome.desktop.notifications", "show-in-lock-screen", bool_text(on)});
}

void set_show_banners(bool do_not_disturb) {
  // The switch is inverted, so do-not-disturb true writes show-banners false.
  run_setter("gsettings", {"set", "org.gnome.desktop.notifications", "show-banners",
                           bool_text(!do_not_disturb)});
}

void set_location_enabled(bool on) {
  run_setter("gsettings", {"set", "org.gnome.system.location", "enabled", bool_text(on)});
}

void set_airplane_mode(bool on) {
  run_setter("rfkill", {on ? "block" : "unblock", "all"});
}

}  // namespace talvio
