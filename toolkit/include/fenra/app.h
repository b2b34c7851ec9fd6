#pragma once
// The face the toolkit shows an application: the operations the run loop calls, the window
// configuration and the entry point.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fenra/element.h"
#include "fenra/message.h"

namespace fenra {

// The sending end of the loop's message channel; usable from any thread, cheap to copy.
// send() wakes the loop and returns false once the loop is gone. wake() wakes the loop with no
// message: the loop then runs a turn, polling the application, as it does for a message.
class MessageSender {
 public:
  MessageSender() = default;
  explicit MessageSender(std::function<bool(Message)> send, std::function<void()> wake = nullptr)
      : send_(std::move(send)), wake_(std::move(wake)) {}
  bool send(Message m) const { return send_ ? send_(std::move(m)) : false; }
  void wake() const {
    if (wake_) wake_();
  }
  explicit operator bool() const { return static_cast<bool>(send_); }

 private:
  std::function<bool(Message)> send_;
  std::function<void()> wake_;
};

struct WindowConfig {
  std::string title;
  std::string app_id;
};

// What Escape asks for once nothing in the window is left to close, collapse or dismiss: a
// message for the update function, or the end of the run (which the loop ends in order).
struct EscapeOutcome {
  Message message;
  bool end_run = false;
};

class App {
 public:
  virtual ~App() = default;
  virtual std::string app_id() const = 0;
  virtual std::optional<WindowConfig> window_config() const = 0;
  virtual void restore_state(const std::vector<std::uint8_t>& bytes) = 0;
  virtual std::vector<std::uint8_t> save_state() const = 0;
  virtual void set_sender(MessageSender sender) = 0;
  virtual std::vector<Message> poll() = 0;
  virtual void update(Message msg) = 0;
  virtual Element view() const = 0;
  virtual bool is_animating() const = 0;
  virtual std::optional<std::string> take_focus_request() = 0;
  virtual EscapeOutcome on_escape() { return {}; }
  // Called once, on the loop thread, after the compositor has taken the window's first frame:
  // the place to start the work that the first frame does not need.
  virtual void first_frame_presented() {}
  // Called once, on the loop thread, as soon as the loop has taken its end (the window's close,
  // a signal, a lost connection), before the rest of that turn and the run's end: the place to
  // stop taking requests from other processes, which no loop will carry out any more. It must
  // not wait on another process: the window is still on screen.
  virtual void loop_ended() {}
  // Called once, on the loop thread, when the loop has ended and the window has left the
  // screen: no tool can start any more but those of the user's changes (ChildSpec::user_change),
  // and every other tool still running has been killed and reaped. The state is destroyed right
  // after, once every tool left has been killed: the place to let the user's changes finish,
  // end background work and wait for it.
  virtual void run_ended() {}
};

// What main() captured from the environment before any thread started, so that the toolkit
// never changes the environment while other threads may read it.
struct StartupRecord {
  std::optional<std::string> activation_token;  // XDG_ACTIVATION_TOKEN, removed by main
  std::optional<int> wayland_socket_fd;         // WAYLAND_SOCKET, removed by main
  bool session_restore_requested = false;       // FENRA_SESSION_RESTORE was "1"; removed by main
};

// Runs the application until it ends. Returns the start-up failure text on failure to start,
// empty on a normal end.
struct RunOutcome {
  bool ok = true;
  std::string init_error;  // display text of the start-up failure when !ok
  // The loop stopped on a fatal dispatch failure (its line already printed): the run ended
  // without saving the session, after the application's threads were stopped, and the process
  // is to end with a failure status.
  bool dispatch_failed = false;
};

}  // namespace fenra

#include <memory>

namespace fenra {

RunOutcome run(std::unique_ptr<App> app, StartupRecord startup);

}  // namespace fenra
