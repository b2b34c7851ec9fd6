/*
 * Sends each message to the handle overload for its alternative, moving the message in.
 */
#include "app/update.h"

#include "app/state.h"
#include "app/update_handlers.h"

namespace talvio {

void update(State& state, Msg msg, const Clock& clock) {
  std::visit([&](auto&& m) { handle(state, std::move(m), clock); }, std::move(msg.value));
}

// Toolkit messages that from_message does not turn into a Msg are ignored, and the system clock is
// used.
void State::update(fenra::Message message) {
  if (const Msg* msg = from_message(message)) talvio::update(*this, *msg);
}

}  // namespace talvio
