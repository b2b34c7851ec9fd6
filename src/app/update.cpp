#include "app/update.h"

#include "app/state.h"
#include "app/update_handlers.h"

namespace talvio {

void update(State& state, Msg msg, const Clock& clock) {
  std::visit([&](auto&& m) { handle(state, std::move(m), clock); }, std::move(msg.value));
}

ThemeVariant theme_variant_for(ThemePreference preference, std::int32_t local_seconds_of_day) {
  switch (preference) {
    case ThemePreference::Light:
      return ThemeVariant::Light;
    case ThemePreference::Dark:
      return ThemeVariant::Dark;
    case ThemePreference::Auto:
      break;
  }
  bool night = local_seconds_of_day < 7 * 3600 || local_seconds_of_day >= 19 * 3600;
  return night ? ThemeVariant::Dark : ThemeVariant::Light;
}

void State::update(fenra::Message message) {
  if (const Msg* msg = from_message(message)) talvio::update(*this, *msg);
}

}  // namespace talvio
