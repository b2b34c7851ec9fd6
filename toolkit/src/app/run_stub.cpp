// Stand-in until the Wayland runtime exists: start-up fails the way it does without a compositor.
#include "fenra/app.h"

namespace fenra {

RunOutcome run(std::unique_ptr<App>, StartupRecord) {
  return RunOutcome{false, "Wayland connection failed: the Wayland runtime is not built yet"};
}

}  // namespace fenra
