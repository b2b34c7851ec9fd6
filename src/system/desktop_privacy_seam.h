#pragma once
// Desktop switches of the notifications, location and connectivity pages: gsettings keys and
// rfkill. Each setter waits for the tool and ignores its answer; the next snapshot shows what
// the system holds.

namespace talvio {

// org.gnome.desktop.notifications show-in-lock-screen.
void set_show_on_lock_screen(bool on);
// org.gnome.desktop.notifications show-banners, written as the opposite of do-not-disturb.
void set_show_banners(bool do_not_disturb);
// org.gnome.system.location enabled.
void set_location_enabled(bool on);
// rfkill block all / unblock all.
void set_airplane_mode(bool on);

}  // namespace talvio
