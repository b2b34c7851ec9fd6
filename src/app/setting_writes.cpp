/*
 * Tracks each setting's write in an entry in a map keyed by SettingId, allowing at most one write
 * on its way per setting. ask either starts a write or parks the value as waiting. answered
 * matches the ticket number, records the device's value and may hand back the waiting value as the
 * next write. read and read_counts compare a read's stamp with the answer counter, so reads that
 * started before the last answer are dropped. Ticket numbers come from tickets_ and answer numbers
 * from answers_; both only grow, so 0 can mean that no write is on its way.
 */
#include "app/setting_writes.h"

#include <utility>

namespace talvio {

// Settings kept per thing put their item (and, for channels, sub) into the text; a kind value
// outside the listed cases falls through to the generic name.
std::string setting_name(const SettingId& id) {
  switch (id.kind) {
    case SettingKind::Brightness:
      return "brightness";
    case SettingKind::Volume:
      return "output volume";
    case SettingKind::Muted:
      return "output mute";
    case SettingKind::MicVolume:
      return "input volume";
    case SettingKind::MicMuted:
      return "input mute";
    case SettingKind::DefaultOutput:
      return "default output device";
    case SettingKind::DefaultInput:
      return "default input device";
    case SettingKind::PowerProfile:
      return "power mode";
    case SettingKind::BatteryWarn:
      return "low battery warning level";
    case SettingKind::BatterySuspend:
      return "battery suspend level";
    case SettingKind::NightLight:
      return "night light";
    case SettingKind::NightLightTemperature:
      return "night light temperature";
    case SettingKind::TextScale:
      return "text scale";
    case SettingKind::ScreenSleep:
      return "screen sleep";
    case SettingKind::DoNotDisturb:
      return "do not disturb";
    case SettingKind::LockScreenNotifications:
      return "notifications on the lock screen";
    case SettingKind::Location:
      return "location services";
    case SettingKind::DisplayScale:
      return "interface scale";
    case SettingKind::Rotation:
      return "screen rotation";
    case SettingKind::AirplaneMode:
      return "airplane mode";
    case SettingKind::Hotspot:
      return "hotspot";
    case SettingKind::Wifi:
      return "Wi-Fi";
    case SettingKind::Bluetooth:
      return "Bluetooth";
    case SettingKind::Ntp:
      return "automatic time";
    case SettingKind::ChannelBlocked:
      return "notification channel " + id.item + " " + id.sub;
    case SettingKind::OutputEnabled:
      return "screen " + id.item + " on or off";
    case SettingKind::OutputScale:
      return "scale of screen " + id.item;
    case SettingKind::DisplayMode:
      return "display mode";
  }
  return "setting";
}

void SettingWrites::remember(const SettingId& id, const SettingValue& shown) {
  // operator[] creates the entry on first sight; a device value already known from a read or an
  // answer is never overwritten by what the page shows.
  Entry& e = entries_[id];
  if (!e.device) e.device = shown;
}

std::optional<SettingWrite> SettingWrites::ask(const SettingId& id, SettingValue value,
                                               const SettingValue& shown) {
  remember(id, shown);
  Entry& e = entries_[id];
  if (e.ticket != 0) {
    // Behind the write on its way; asking for that very value again needs nothing more.
    if (value == e.sent)
      e.waiting.reset();
    else
      e.waiting = std::move(value);
    return std::nullopt;
  }
  // Tickets start at 1, so an entry's ticket of 0 keeps meaning nothing is on its way.
  e.ticket = ++tickets_;
  e.sent = value;
  return SettingWrite{WriteTicket{id, e.ticket}, std::move(value)};
}

std::optional<WriteSettled> SettingWrites::answered(const WriteTicket& ticket, bool ok,
                                                    std::optional<SettingValue> reported) {
  auto it = entries_.find(ticket.id);
  // A ticket that send_waiting has replaced, or an answer that comes twice, finds another number
  // or none and settles nothing.
  if (it == entries_.end() || it->second.ticket == 0 || it->second.ticket != ticket.number)
    return std::nullopt;
  Entry& e = it->second;
  e.ticket = 0;
  // Raising the answer count makes every read stamped before this answer (stamp < answered_at)
  // stale for this setting.
  e.answered_at = ++answers_;
  if (reported)
    e.device = std::move(*reported);
  else if (ok)
    e.device = e.sent;
  // A refusal drops what waited: the page goes back to what the device holds.
  std::optional<SettingValue> waiting = std::move(e.waiting);
  e.waiting.reset();
  WriteSettled settled{e.device.value_or(e.sent), std::nullopt, !ok};
  // Example: 50 sent, 70 waiting, device reports 50: holds is 50 and 70 goes next under a fresh
  // ticket; had 50 waited, nothing would be sent.
  if (ok && waiting && *waiting != settled.holds) {
    e.ticket = ++tickets_;
    e.sent = *waiting;
    settled.next = SettingWrite{WriteTicket{ticket.id, e.ticket}, std::move(*waiting)};
  }
  return settled;
}

bool SettingWrites::read_counts(const SettingId& id, ReadStamp stamp) const {
  auto it = entries_.find(id);
  if (it == entries_.end()) return true;
  return it->second.ticket == 0 && stamp >= it->second.answered_at;
}

bool SettingWrites::read(const SettingId& id, ReadStamp stamp, SettingValue value) {
  const bool counts = read_counts(id, stamp);
  Entry& e = entries_[id];
  // A stale read leaves the device value alone; a fresh one is stored even while a write is on its
  // way, but then returns false.
  if (stamp < e.answered_at) return false;
  e.device = std::move(value);
  return counts;
}

std::vector<SettingWrite> SettingWrites::send_waiting(
    const std::function<bool(const SettingId&)>& now) {
  std::vector<SettingWrite> writes;
  for (auto& [id, e] : entries_) {
    if (e.ticket == 0 || !e.waiting || !now(id)) continue;
    // The new ticket replaces the one on its way, so the earlier write's answer no longer matches
    // in answered.
    e.ticket = ++tickets_;
    e.sent = std::move(*e.waiting);
    e.waiting.reset();
    writes.push_back(SettingWrite{WriteTicket{id, e.ticket}, e.sent});
  }
  return writes;
}

std::optional<SettingValue> SettingWrites::wanted(const SettingId& id) const {
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.ticket == 0) return std::nullopt;
  return it->second.waiting ? it->second.waiting : std::optional<SettingValue>(it->second.sent);
}

std::optional<SettingValue> SettingWrites::sending(const SettingId& id) const {
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.ticket == 0) return std::nullopt;
  return it->second.sent;
}

bool SettingWrites::on_its_way(const SettingId& id) const {
  auto it = entries_.find(id);
  return it != entries_.end() && it->second.ticket != 0;
}

}  // namespace talvio
