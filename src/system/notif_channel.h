#pragma once
// A notification channel as the notification daemon reports it.

#include <string>

namespace talvio {

// One channel of one application; identified by (app_id, channel_id).
struct NotifChannel {
  std::string app_id;
  std::string channel_id;
  std::string name;
  bool blocked = false;

  bool operator==(const NotifChannel&) const = default;
};

}  // namespace talvio
