// Navigation with each page's entry work (named in `PAGE_WORK`), the home search, the refresh tick,
// the update check and application launch. Entry work that asks a tool or service is posted to a
// lane and comes back as a worker result: the loop never waits for it.

#include "fenra/channel.h"
#include "app/job_bodies.h"
#include "app/jobs.h"
#include "app/page_work.h"
#include "app/state.h"
#include "app/update_handlers.h"
#include "app/device_status.h"
#include "system/installed_apps.h"

namespace talvio {

void handle(State& state, Msg::Navigate m, const Clock&) {
  // A page number from outside may lie past the table: it has no entry work.
  const auto index = static_cast<std::size_t>(m.page);
  if (index < PAGE_COUNT && PAGE_WORK[index].enter) PAGE_WORK[index].enter(state);
  state.page = m.page;
}

void handle(State& state, Msg::GoHome, const Clock&) {
  state.page = Page::Home;
}

void handle(State& state, Msg::SetSearch m, const Clock&) {
  state.search = std::move(m.text);
}

void handle(State& state, Msg::Tick, const Clock&) {
  refresh_device_status(state);
}

void handle(State& state, Msg::CheckUpdates, const Clock&) {
  // One check at a time: a press while one runs is answered by that check, and the page shows
  // the last finished result until then.
  if (state.update_checking) return;
  state.update_checking = true;
  auto [tx, rx] = fenra::channel<UpdateCount>();
  state.update_rx = std::move(rx);
  state.wake_on_results();
  spawn_update_check(std::move(tx));
}

void handle(State&, Msg::LaunchApp m, const Clock&) {
  launch_app(m.command);
}

}  // namespace talvio
