#pragma once
// The settings the app writes to the device, bound to the state: which field shows each one,
// which call writes it, and what the page shows while a write is on its way, when it is
// answered and when a read of the device comes in. The rule itself is app/setting_writes.h.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/setting_writes.h"
#include "app/state.h"

namespace talvio {

// The user asks for a new value: the page shows it at once (or keeps what the device holds,
// for the power mode, automatic time and a screen's own switch, which show only what was
// taken), and the value is written now or waits behind the write on its way. On one side of
// sound, a default device and a volume or mute waiting when the other is asked for goes first:
// the tool sets a volume or a mute on the device that is the default when it runs.
void ask_setting(State& state, const SettingId& id, SettingValue value);

// A change shown before it is written (a slider being dragged): what was shown before it is
// what the device holds while nothing was read.
void remember_setting(State& state, const SettingId& id);

// The device's answer to a write. A refusal puts back what the device holds and says so in one
// log line naming the setting; a value that waited is written next.
void settle_setting(State& state, const WriteTicket& ticket, bool ok,
                    std::optional<SettingValue> reported = std::nullopt);

// A write whose job ended without the listing that answers it, taken in at `now`: settled as
// not known to be taken (the page shows what the device last reported). The log says the change
// was not taken unless the peer let the job run out of time (then it already said the peer did
// not answer). A screen's switch-off is then in doubt (State::switch_offs_in_doubt).
void settle_unlisted(State& state, const WriteTicket& ticket, bool timed_out, Instant now);

// A read of the device stamped `read_from`: the field takes the value when the read counts
// for the setting; while a write is on its way it is only kept as the device's last report.
// True when the field changed.
template <class T>
bool take_read(State& state, const SettingId& id, ReadStamp read_from, T& field, T value) {
  if (!state.setting_writes.read(id, read_from, SettingValue(value))) return false;
  if (field == value) return false;
  field = std::move(value);
  return true;
}

// The end of the run: each value waiting behind a write on its way is written now, behind it,
// since no answer will come in to send it (a monitor's keeps waiting: its writes go by jobs that
// could overtake each other).
void send_waiting_settings(State& state);

// Connectors of the screens whose switch-off is on its way, waiting or in doubt: they count as
// dark.
std::vector<std::string> screens_going_dark(const State& state);

// A listing of the outputs stamped `read_from`, taken in at `now`, the answer to `settles` when
// its job wrote a setting: replaces the outputs shown, keeping each screen's power, its scale and
// the display mode where a write is on its way or was answered after the listing started. It
// settles the switch-offs in doubt it answers; a switch-off it answers while it still lists the
// screen lit is in doubt from `now`.
void take_outputs_listing(State& state, OutputList listing, ReadStamp read_from,
                          const std::optional<WriteTicket>& settles, Instant now);

// A listing of the audio devices stamped `read_from`: replaces both lists, keeping the default
// device each shows where a write of it is on its way or was answered after the listing started.
void take_device_listing(State& state, std::vector<AudioDevice> sinks,
                         std::vector<AudioDevice> sources, ReadStamp read_from);

// A listing of the notification channels stamped `read_from`.
void take_channel_listing(State& state, std::vector<NotifChannel> channels, ReadStamp read_from);

}  // namespace talvio
