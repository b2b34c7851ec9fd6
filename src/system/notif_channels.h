#pragma once
// Notification channels of the notification daemon, read and blocked over the session bus.
// Each operation opens its own bus connection and drops it on return, and waits for each reply
// at most its limit (bus_link.h); no failure is raised, logged or shown: it yields fewer
// channels, or no change.

#include <map>
#include <string>
#include <vector>

#include "system/notif_channel.h"

namespace sdbus {
class Variant;
}

namespace talvio {

namespace notif {
inline constexpr const char* kService = "org.freedesktop.Notifications";
inline constexpr const char* kPath = "/org/freedesktop/Notifications";
inline constexpr const char* kInterface = "org.nelvar.Notifications.Channels";
// Importance values the daemon is sent: nothing else is ever written.
inline constexpr int kBlocked = 0;
inline constexpr int kUnblocked = -1;
}  // namespace notif

// A channel from one of the daemon's dictionaries: a missing entry, or one of another type,
// gives the empty text or false.
NotifChannel channel_from_entries(const std::map<std::string, sdbus::Variant>& entries);

// Stable sort by app_id, then name, both compared byte by byte.
void sort_channels(std::vector<NotifChannel>& channels);

// The channels of every application the daemon knows, sorted.
std::vector<NotifChannel> list_notif_apps();

// Blocks (importance 0) or unblocks (importance -1) one channel; true when the daemon answered
// without an error.
bool set_channel_importance(const std::string& app_id, const std::string& channel_id, bool blocked);

}  // namespace talvio
