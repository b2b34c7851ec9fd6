#include "app/state.h"

#include "app/device_settings.h"
#include "app/jobs.h"
#include "app/msg.h"
#include "app/startup.h"
#include "app/update.h"
#include "system/command.h"

namespace talvio {

std::string State::app_id() const {
  return APP_ID;
}

std::optional<fenra::WindowConfig> State::window_config() const {
  return fenra::WindowConfig{WINDOW_TITLE, APP_ID};
}

void State::set_sender(fenra::MessageSender sender) {
  wake_loop = [sender] { sender.wake(); };
  wake_on_results();
  std::lock_guard lock(open_requests->mutex);
  open_requests->sender.reset();
  open_requests->sender = std::move(sender);
}

void State::wake_on_results() {
  snapshot_rx.set_waker(wake_loop);
  update_rx.set_waker(wake_loop);
  result_rx.set_waker(wake_loop);
  // A finished system call wakes the loop, whose poll hook then takes its result.
  system_calls.set_waker(wake_loop);
}

void State::first_frame_presented() {
  startup_jobs.release(*this);
}

void State::loop_ended() {
  // No page will be shown any more: a start asking now is refused and waits for the name.
  close_open_requests(*open_requests);
}

void State::run_ended() {
  // A change shown to the user is made, also when the window closes at once: the values waiting
  // behind a write on its way go behind it now, since no answer will come in to send them.
  send_waiting_settings(*this);
  // Nobody takes results any more: a job waiting on a full channel returns at once, and a change
  // that would start a scan after it starts none.
  snapshot_rx = SnapshotReceiver();
  update_rx = UpdateReceiver();
  result_rx = ResultReceiver();
  // The toolkit has killed every tool but the user's changes' and starts no other: the reads
  // still queued go, and the changes still queued run.
  system_calls.close();
  (void)wait_for_workers(worker_end_limit);
  // The name is kept until the user's changes are made: a start meanwhile waits for it, so the
  // window it opens reads what they left and a change made there comes after them.
  if (leave_instance) leave_instance();
}

bool State::is_animating() const {
  return (wifi_scanning && page == Page::Wifi) || (bt_scanning && page == Page::Bluetooth) ||
         (page == Page::Monitors && outputs_busy);
}

std::vector<std::uint8_t> State::save_state() const {
  std::string_view id = page_id(page);
  return std::vector<std::uint8_t>(id.begin(), id.end());
}

void State::restore_state(const std::vector<std::uint8_t>& bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!valid_utf8(text)) return;
  // A restored page gets the same entry work as one navigated to, or it would show its empty
  // or loading state for good; like a start page's, that work waits for the first frame.
  if (auto p = page_from_id(text)) apply_initial_page(*this, *p);
}

std::optional<std::string> State::take_focus_request() {
  std::optional<std::string> taken = std::move(focus_request);
  focus_request.reset();
  return taken;
}

fenra::EscapeOutcome State::on_escape() {
  if (page == Page::Home) return {fenra::Message{}, true};
  return {to_message(Msg{Msg::GoHome{}}), false};
}

fenra::ComboState State::initial_rotation_combo() {
  fenra::ComboState combo;
  combo.selected = {0};
  return combo;
}

}  // namespace talvio
