#pragma once
// The mailbox shared by the single-instance service, App::set_sender and the poll hook.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fenra/app.h"

namespace talvio {

// What became of a name put in, as the offers waiting on it learn it.
enum class ScreenFate : std::uint8_t {
  Waiting,  // still in the mailbox
  Taken,    // the loop took it
  Dropped,  // pushed out by newer names before the window's first turn
};

// A name put in, with its ticket: the number of the start's first offer. Tickets give the order
// in which the starts first asked, whatever the order their offers reach the mailbox.
struct WaitingScreen {
  // The name of a page, or empty: a name that opens no page keeps no text here, so what waits
  // is bounded in bytes whatever a peer sends.
  std::string screen;
  std::uint64_t ticket = 0;
  // Shared with the offers that wait on this name; none for a name put in by hand.
  std::shared_ptr<ScreenFate> fate;
};

// A start that was answered busy, by its unique name on the bus, with the ticket of its first
// offer: offered again, its page keeps that place.
struct BusyCaller {
  std::string name;
  std::uint64_t ticket = 0;
};

// How many names wait for the window's first turn at most: more come only from a peer that
// floods the service; past it the oldest go, as later names would have replaced them anyway.
inline constexpr std::size_t kKeptScreensLimit = 64;
// How many busy starts keep the place of their first offer at most: each is forgotten once
// answered; past it the oldest are forgotten (offered again, such a page takes a new place).
inline constexpr std::size_t kBusyCallersLimit = 64;

// Guarded by `mutex`; hold it only for a few steps and take no other lock while holding it.
struct OpenRequests {
  std::mutex mutex;
  // Signalled when the loop takes the pages waiting, when a name is pushed out, and when the
  // mailbox closes.
  std::condition_variable answered;
  std::optional<fenra::MessageSender> sender;  // the loop's message sender, once the loop runs
  std::vector<WaitingScreen> waiting;          // in ticket order
  std::vector<BusyCaller> busy_callers;        // oldest first
  // The tickets given out so far, and the newest ticket of a page the loop has taken: a page
  // first asked for before that one is behind what the window shows, and no longer shown. A
  // name that opens no page moves nothing, so it never hides a page asked for before it.
  std::uint64_t issued = 0;
  std::uint64_t shown = 0;
  // Set by the loop's first take. Until then a name not taken in time stays for that turn: no
  // window has closed, and the start, told busy, offers it again. Only that turn's take
  // answers it taken, so a run that dies or fails before its loop runs leaves the start free to
  // open its own window.
  bool polled = false;
  // Set once the loop has taken the window's close: no loop will show a page any more, so Open
  // is refused and the start that called it opens a window of its own.
  bool closed = false;
};

using SharedOpenRequests = std::shared_ptr<OpenRequests>;

inline SharedOpenRequests make_open_requests() {
  return std::make_shared<OpenRequests>();
}

// What became of a name put in.
enum class OpenAnswer {
  Taken,    // the loop took it, or took a page asked for later, before any close
  Busy,     // the loop did not come to it in time; nothing shows it unless the start offers it
            // again (before the window's first turn it stays for that turn all the same)
  Closing,  // the window has closed, or closed meanwhile: nothing here will show it
};

// What Open does in the running instance: puts the name in and wakes the loop, then waits at
// most `wait` for the loop to take it. `caller` is the start's unique name on the bus (empty
// when unknown): a caller answered busy that offers again keeps the place of its first offer,
// so that the loop shows the page of the start that asked last. Only a name the loop took is
// answered Taken. Once the loop runs, one it did not come to in time is taken out again, so
// that no window shows a page after its start was told otherwise; before the loop's first
// turn it stays for that turn, and the caller's next offer waits on it again.
OpenAnswer open_screen(OpenRequests& requests, const std::string& screen, const std::string& caller,
                       std::chrono::milliseconds wait);

// The pages waiting, in the order their starts first asked, taken by the loop (names that open
// no page are taken too, and left out): each start that sent one is answered that it is taken,
// and so is each start, offering again later, that first asked for a page before the newest of
// these.
std::vector<std::string> take_open_screens(OpenRequests& requests);

// Closes the mailbox: the names not taken are dropped, and their starts, as every later one,
// are told that no page will be shown here. A second call does nothing more.
void close_open_requests(OpenRequests& requests);

}  // namespace talvio
