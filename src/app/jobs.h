#pragma once
// Background jobs: what they send back, the channels they send it over, and the launchers that
// start them on worker threads of their own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "fenra/channel.h"
#include "app/setting_writes.h"
#include "system/audio_device.h"
#include "system/bt_device.h"
#include "system/installed_app.h"
#include "system/notif_channel.h"
#include "system/output_list.h"
#include "system/storage_entry.h"
#include "system/system_snapshot.h"
#include "system/wifi_network.h"

namespace talvio {

class State;

// The tagged result that a job sends over the worker-result channel.
struct WorkerResult {
  struct WifiScan {
    std::vector<WifiNetwork> networks;
    bool operator==(const WifiScan&) const = default;
  };
  struct WifiConnect {
    std::string ssid;
    bool ok = false;
    bool operator==(const WifiConnect&) const = default;
  };
  struct Connectivity {
    std::uint32_t value = 0;  // NetworkManager's connectivity number
    bool operator==(const Connectivity&) const = default;
  };
  struct BtScan {
    std::vector<BtDevice> devices;
    bool finished = false;  // true only on the last message of a scan
    bool operator==(const BtScan&) const = default;
  };
  struct BtPair {
    std::string address;
    PairOutcome outcome = PairOutcome::PairingFailed;
    bool operator==(const BtPair&) const = default;
  };
  struct Audio {
    std::vector<AudioDevice> sinks;
    std::vector<AudioDevice> sources;
    float volume = 0.5f;
    float mic_volume = 0.5f;
    bool muted = false;
    bool mic_muted = false;
    ReadStamp read_from = 0;  // when the read started
    bool operator==(const Audio&) const = default;
  };
  struct NotifApps {
    std::vector<NotifChannel> channels;
    ReadStamp read_from = 0;
    bool operator==(const NotifApps&) const = default;
  };
  struct Outputs {
    // Whether the compositor let the job's change or a listing run out of time: `Now` on the
    // first result after that, `Since` on those after it (app/output_jobs.h).
    enum class Late : std::uint8_t { No, Now, Since };
    std::optional<OutputList> list{};  // nothing when the listing failed
    ReadStamp read_from = 0;
    // The write whose job ends with this listing: the job's last listing is its answer.
    std::optional<WriteTicket> settles{};
    bool last = true;  // the job's last result
    Late late = Late::No;
    bool operator==(const Outputs&) const = default;
  };
  // The device lists and one side's volume after a new default device was chosen.
  struct AudioDefault {
    std::vector<AudioDevice> sinks;
    std::vector<AudioDevice> sources;
    bool output = true;  // the volume is the output's; false: the input's
    float volume = 0.5f;
    bool muted = false;
    ReadStamp read_from = 0;
    bool operator==(const AudioDefault&) const = default;
  };
  // The device's answer to a setting written to it: ok when it took the value, and what it
  // holds afterwards when the write read it back.
  struct Written {
    WriteTicket ticket;
    bool ok = false;
    std::optional<SettingValue> reported;
    bool operator==(const Written&) const = default;
  };
  // The power manager's battery levels, read once at start.
  struct PowerPolicy {
    std::uint32_t warn_percent = 0;
    std::uint32_t suspend_percent = 0;
    ReadStamp read_from = 0;
    bool operator==(const PowerPolicy&) const = default;
  };
  // The interface scale the compositor holds (0 automatic), read once at start.
  struct DisplayScale {
    float scale = 0.0f;
    ReadStamp read_from = 0;
    bool operator==(const DisplayScale&) const = default;
  };
  struct Storage {
    std::vector<StorageEntry> entries;
    bool operator==(const Storage&) const = default;
  };
  struct Apps {
    std::vector<InstalledApp> apps;
    bool operator==(const Apps&) const = default;
  };
  // The automatic-time flag as the time service reports it.
  struct Ntp {
    bool enabled = false;
    bool load_editor = false;  // fill the manual editor even while automatic time is on
    ReadStamp read_from = 0;
    std::uint64_t datetime_edits = 0;  // State::datetime_edits when the read was asked for
    bool operator==(const Ntp&) const = default;
  };
  struct DateTimeSet {
    bool ok = false;
    bool operator==(const DateTimeSet&) const = default;
  };

  using Variant = std::variant<WifiScan, WifiConnect, Connectivity, BtScan, BtPair, Audio,
                               NotifApps, Outputs, AudioDefault, Written, PowerPolicy, DisplayScale,
                               Storage, Apps, Ntp, DateTimeSet>;

  template <class V, class = std::enable_if_t<std::is_constructible_v<Variant, V&&> &&
                                              !std::is_same_v<std::decay_t<V>, WorkerResult>>>
  WorkerResult(V&& v) : value(std::forward<V>(v)) {}

  Variant value;
  bool operator==(const WorkerResult&) const = default;
};

// The update check's answer: the number of waiting updates, nothing when not checked.
using UpdateCount = std::optional<std::uint32_t>;

using SnapshotSender = fenra::Sender<SystemSnapshot>;
using SnapshotReceiver = fenra::Receiver<SystemSnapshot>;
using UpdateSender = fenra::Sender<UpdateCount>;
using UpdateReceiver = fenra::Receiver<UpdateCount>;
using ResultSender = fenra::Sender<WorkerResult>;
using ResultReceiver = fenra::Receiver<WorkerResult>;

// Pending worker results at most; a fifth sender waits until the poll hook takes one.
inline constexpr std::size_t WORKER_RESULT_CAPACITY = 4;

// What the window's close does to a worker's tools. Every worker says which it is, since a
// change the page shows as made whose tool the close kills is lost while the page showed it
// made.
enum class AtClose {
  // A read, or a change the page shows as under way until it answers (pairing a device): its
  // tools are killed at the close, and none starts after it.
  Stop,
  // A change the page shows as made (forgetting a device or a network, disconnecting one): its
  // tools still start and run to their end, each within its limit, while the end of the run
  // waits for the workers (WORKER_END_LIMIT).
  Finish,
};

// Runs the body on a worker thread of its own (through launch_thread). Workers are counted, so
// that the end of the run can wait for them before the state and the process's globals go.
void spawn_worker(AtClose at_close, std::function<void()> body);

// Waits until every worker has ended (a worker's body may start others) and joins them; gives
// up once the limit has passed. True when no worker is left.
bool wait_for_workers(std::chrono::milliseconds limit);

// How long the end of the run waits for the workers. Their reads' tools are killed by then (the
// longest call that does not end with its tool is a compositor-socket request, 2 s); the user's
// changes still to be made run their tools within it, and the toolkit kills what is left.
inline constexpr std::chrono::milliseconds WORKER_END_LIMIT{3000};

// Launchers. Each returns as soon as its thread exists; a job is never cancelled, and the end
// of the run waits for it. The reads' tools are killed then, so they end soon; the monitors'
// changes finish their request, within its limit.
void spawn_snapshot_worker(SnapshotSender sender);
void spawn_update_check(UpdateSender sender);
void spawn_wifi_scan(State& state);
void spawn_bt_scan(State& state);
void spawn_audio_refresh(const ResultSender& sender, ReadStamp read_from);
void spawn_outputs_refresh(State& state);
// The output jobs that write a setting carry its ticket; their listing is the write's answer.
void spawn_output_scale_job(State& state, std::string connector, double scale,
                            std::optional<WriteTicket> settles = std::nullopt);
void spawn_output_mode_job(State& state, std::string connector, std::string mode);
void spawn_output_enabled_job(State& state, std::string connector, bool on,
                              std::optional<WriteTicket> settles = std::nullopt);
void spawn_output_position_job(State& state, std::string connector, std::int32_t x, std::int32_t y);
void spawn_display_mode_job(State& state, bool extend,
                            std::optional<WriteTicket> settles = std::nullopt);

}  // namespace talvio
