#include "input/serials.h"

namespace fenra {

void record_serial(AppData& app, SerialKind kind, std::uint32_t serial) {
  switch (kind) {
    case SerialKind::PointerButton:
      app.serials.pointer_button = serial;
      break;
    case SerialKind::Key:
      app.serials.key = serial;
      break;
    case SerialKind::Touch:
      app.serials.touch = serial;
      break;
  }
  app.serials.latest = serial;
  app.serials.any = true;
}

std::optional<std::uint32_t> latest_input_serial(const AppData& app) {
  if (!app.serials.any) return std::nullopt;
  return app.serials.latest;
}

std::uint32_t selection_serial(const AppData& app) {
  return latest_input_serial(app).value_or(0);
}

}  // namespace fenra
