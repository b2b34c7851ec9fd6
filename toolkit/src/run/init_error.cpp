/*
 * Renders an InitError as one line of text by visiting its variant with one lambda per kind, each
 * naming the stage that failed.
 */
#include "run/init_error.h"

namespace fenra {

namespace {
// Inherits every lambda's call operator, so std::visit calls the one matching the alternative
// held.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;
}  // namespace

std::string InitError::display() const {
  return std::visit(
      Overload{
          [](const Connect& e) { return "Wayland connection failed: " + e.text; },
          [](const Registry& e) { return "Wayland registry init failed: " + e.text; },
          [](const EventLoopSetup& e) { return "event-loop setup failed: " + e.text; },
          [](const Protocol& e) {
            return "Wayland protocol `" + e.interface + "` unavailable: " + e.error;
          },
      },
      v);
}

}  // namespace fenra
