// Stand-ins for the message handling, the poll hook and the view until they are built:
// messages are ignored, polling yields nothing and the view is empty.
#include "app/state.h"

namespace talvio {

void State::update(fenra::Message) {}

std::vector<fenra::Message> State::poll() {
  return {};
}

fenra::Element State::view() const {
  return fenra::Element{};
}

}  // namespace talvio
