/*
 * Runs the AT-SPI session on a thread of its own, linked to the loop only through one shared
 * AtspiHandoff. The loop posts trees and window focus under its mutex and pokes the session. The
 * thread marks itself finished when the session ends. The destructor asks for a stop and waits
 * briefly, then joins or detaches.
 */
#include "a11y/atspi_bridge.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "a11y/atspi_handoff.h"
#include "a11y/atspi_session.h"

namespace fenra {

namespace {

class AtspiAdapter : public A11yAdapter {
 public:
  AtspiAdapter(AtspiBridgeConfig config, bool window_focused)
      : shared_(std::make_shared<AtspiHandoff>()) {
    // The thread holds its own reference to the handoff, so the handoff outlives the adapter after
    // a detach.
    thread_ = std::thread([config = std::move(config), shared = shared_, window_focused]() mutable {
      {
        // The session is scoped so it is destroyed before finished is set; a join after finished
        // never waits on its teardown.
        AtspiSession session(std::move(config), shared, window_focused);
        session.run();
      }
      std::lock_guard<std::mutex> lock(shared->mu);
      shared->finished = true;
      shared->finished_cv.notify_all();
    });
  }

  ~AtspiAdapter() override {
    std::unique_lock<std::mutex> lock(shared_->mu);
    shared_->stop = true;
    shared_->tree_cv.notify_all();
    shared_->poke();
    // The bridge may be inside a call to a bus that does not answer: the loop does not wait
    // for it longer than a moment, and the thread owns what it still uses.
    if (shared_->finished_cv.wait_for(lock, std::chrono::milliseconds(200),
                                      [&] { return shared_->finished; })) {
      lock.unlock();
      thread_.join();
    } else {
      lock.unlock();
      thread_.detach();
    }
  }

  void update_if_active(const std::function<A11yTreeUpdate()>& build) override {
    // The tree is built only while the bridge is active, so an inactive bridge costs the loop
    // nothing.
    if (!shared_->active) return;
    A11yTreeUpdate tree = build();
    {
      std::lock_guard<std::mutex> lock(shared_->mu);
      // A newer tree replaces any the session has not yet taken.
      shared_->tree = std::move(tree);
    }
    shared_->tree_cv.notify_all();
    shared_->poke();
  }

  void set_window_focus(bool focused) override {
    {
      std::lock_guard<std::mutex> lock(shared_->mu);
      shared_->window_focus = focused;
    }
    shared_->poke();
  }

 private:
  std::shared_ptr<AtspiHandoff> shared_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<A11yAdapter> start_atspi_bridge(AtspiBridgeConfig config, bool window_focused) {
  return std::make_unique<AtspiAdapter>(std::move(config), window_focused);
}

}  // namespace fenra
