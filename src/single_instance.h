#pragma once
// One settings window per session: the first start owns a name on the session bus; a later
// start hands its page to it and exits.

#include <sdbus-c++/IConnection.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/open_requests.h"

namespace talvio {

struct SingleInstance {
  // This process is the running instance. Keep `connection` open while the service is to
  // answer; it is null when the session bus could not be used.
  struct Primary {
    SharedOpenRequests requests;
    std::unique_ptr<sdbus::IConnection> connection;
  };
  // Another instance has the name and has been told; this process must end.
  struct NotPrimary {};

  std::variant<Primary, NotPrimary> value;
};

SingleInstance single_instance_acquire(const std::optional<std::string>& screen);

}  // namespace talvio
