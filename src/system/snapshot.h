#pragma once
// The system snapshot: the facts gathered by one sweep over tools, buses and the compositor.

#include <chrono>
#include <optional>

#include "fenra/channel.h"
#include "system/system_snapshot.h"

namespace talvio {

class BusLink;

// One sweep over the tools, the system bus and the compositor, strictly one probe after the
// other; every probe that fails leaves its fallback. Blocks for the whole sweep. The questions
// to each bus service wait at most `question_limit` (bus_limit::kRead) all together; what that
// leaves unread is marked so.
SystemSnapshot gather_snapshot();
SystemSnapshot gather_snapshot(std::chrono::milliseconds question_limit);

// Body of the snapshot job: gathers one record and sends it; the record is dropped when the
// application has already let go of its receiver. Never runs on the user-interface thread.
void snapshot_system(fenra::Sender<SystemSnapshot> sender);

// UPower's display device on the given link; nothing when its Percentage cannot be read. A
// UPower that stays silent past the link's limit is asked nothing more.
std::optional<BatteryStatus> read_battery(BusLink& bus);

}  // namespace talvio
