#pragma once
// The whole memory of the settings application: the page on screen, what the pages show about
// the device, what the user is in the middle of, job bookkeeping and the channel ends through
// which workers report back. Touched only on the loop thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs.h"
#include "app/open_requests.h"
#include "app/page.h"
#include "app/setting_writes.h"
#include "app/startup_jobs.h"
#include "app/system_calls.h"
#include "app/theme_preference.h"
#include "fenra/app.h"
#include "fenra/combo_state.h"
#include "app/output_jobs.h"
#include "system/audio_device.h"
#include "system/bt_device.h"
#include "system/installed_app.h"
#include "system/notif_channel.h"
#include "system/output_list.h"
#include "system/storage_entry.h"
#include "system/system_root.h"
#include "system/wifi_network.h"

namespace talvio {

using Instant = std::chrono::steady_clock::time_point;

// How far apart the periodic snapshots start (app/poll.cpp).
inline constexpr std::chrono::seconds SNAPSHOT_INTERVAL{5};

struct PairFailure {
  std::string address;
  bool could_not_connect = false;
  bool operator==(const PairFailure&) const = default;
};

struct EditDate {
  std::int32_t year = 2000;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  bool operator==(const EditDate&) const = default;
};

struct EditTime {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  bool operator==(const EditTime&) const = default;
};

inline constexpr const char* APP_ID = "talvio-settings";
inline constexpr const char* WINDOW_TITLE = "Talvio Settings";

// The id of the connect panel's password field, which selecting a secured network focuses.
inline constexpr const char* WIFI_PASSWORD_FIELD = "wifi/password";

class State : public fenra::App {
 public:
  // Navigation, preferences and the home page.
  Page page = Page::Home;
  std::string search;
  std::optional<std::string> focus_request;
  ThemePreference theme_preference = ThemePreference::Auto;
  bool wallpaper_dark = false;
  std::optional<std::string> wallpaper_path;
  std::string language = "en";
  std::string system_locale = "en_US.UTF-8";

  // Channel ends and job bookkeeping.
  SnapshotSender snapshot_tx;
  SnapshotReceiver snapshot_rx;
  UpdateReceiver update_rx;
  ResultSender result_tx;
  ResultReceiver result_rx;
  bool snapshot_running = false;
  // Snapshots start at least this far apart; tests may set a longer time.
  std::chrono::milliseconds sweep_interval = SNAPSHOT_INTERVAL;
  // An update check runs (or waits for the first frame); cleared by its answer.
  bool update_checking = false;
  Instant last_snapshot_start{};
  Instant started_at{};
  SharedOpenRequests open_requests = make_open_requests();
  // Ends this process's part as the single instance (the service stopped, the name given up),
  // once the user's changes of the closed window are made. Set by main.
  std::function<void()> leave_instance;
  // How long the end of the run waits for the workers; tests may set a longer time.
  std::chrono::milliseconds worker_end_limit = WORKER_END_LIMIT;
  // Work held back until the first frame is on screen.
  StartupJobs startup_jobs;
  // Wakes the toolkit's loop; set with the sender.
  std::function<void()> wake_loop;
  // Where the handlers send every call that waits on a tool, a bus service or the compositor.
  SystemCalls system_calls;
  // The writes of device settings on their way and what the device last reported of each.
  SettingWrites setting_writes;
  // When the running snapshot's sweep started (a read of the device, app/setting_writes.h).
  ReadStamp snapshot_read_from = 0;
  // Where the device facts (backlight, battery, memory, uptime, clock zone) are read.
  SystemRoot system_root;

  // Wi-Fi and connectivity.
  std::vector<WifiNetwork> networks;
  std::string wifi_password;
  bool show_password = false;
  bool wifi_enabled = false;
  std::optional<std::string> connected_ssid;
  std::optional<std::string> selected_ssid;
  std::optional<std::string> connecting_ssid;
  std::optional<std::string> wifi_error_ssid;
  bool wifi_scanning = false;
  std::uint32_t connectivity = 0;
  bool hotspot_active = false;
  std::optional<std::string> ipv4_address;
  std::vector<std::string> vpn_connections;

  // Bluetooth.
  std::vector<BtDevice> bt_devices;
  bool bluetooth_powered = false;
  std::optional<std::string> selected_bt_address;
  std::optional<std::string> pairing_address;
  std::optional<PairFailure> pair_failure;
  bool bt_scanning = false;

  // Sound.
  std::vector<AudioDevice> sinks;
  std::vector<AudioDevice> sources;
  float volume = 0.5f;
  bool muted = false;
  float mic_volume = 0.5f;
  bool mic_muted = false;

  // Display and accessibility.
  float brightness = 0.5f;
  float display_scale = 0.0f;  // 0 means automatic
  float applied_output_scale = 1.0f;
  float text_scale = 1.0f;
  bool night_light_enabled = false;
  std::uint32_t night_light_temperature = 4700;
  std::uint32_t screen_sleep_s = 0;
  fenra::ComboState rotation_combo = initial_rotation_combo();
  bool rotation_menu_open = false;

  // Monitors.
  std::vector<Output> outputs;
  std::optional<std::string> selected_output;
  std::optional<float> output_scale_preview;
  fenra::ComboState mode_combo;
  bool mode_menu_open = false;
  bool extend_displays = false;
  bool outputs_busy = false;
  OutputJobLimits output_job_limits;
  // Screens whose switch-off no listing after its request showed, with when its job ended: they
  // count as dark until a listing shows them off or no longer lists them, or one taken in
  // output_job_limits.switch_off_settle after that still shows them lit. While any is
  // here, each sweep lists the outputs again.
  std::map<std::string, Instant> switch_offs_in_doubt;

  // Battery and power.
  std::optional<std::uint8_t> battery_percent;
  bool battery_charging = false;
  bool battery_present = false;
  std::optional<std::int64_t> battery_time_estimate_s;
  std::optional<std::uint64_t> battery_design_capacity;
  std::optional<std::uint64_t> battery_full_capacity;
  std::optional<std::uint32_t> battery_cycle_count;
  bool ac_online = false;
  std::string power_profile = "balanced";
  std::uint32_t battery_warn_percent = 0;
  std::uint32_t battery_suspend_percent = 0;

  // Notifications, privacy and security.
  std::vector<NotifChannel> notif_channels;
  bool notif_loading = false;
  bool do_not_disturb = false;
  bool lock_screen_notifications = true;
  bool location_enabled = false;
  bool airplane_mode = false;
  bool firewall_active = false;
  std::optional<std::string> selinux_mode;
  bool fingerprint_service_active = false;
  bool fingerprints_enrolled = false;

  // Device facts.
  std::string hostname;
  std::string kernel_release;
  std::string os_name;
  std::string cpu_model;
  std::uint64_t cpu_cores = 1;
  std::string user_name;
  std::uint64_t mem_total_kb = 0;
  std::uint64_t mem_used_kb = 0;
  std::uint64_t uptime_s = 0;
  std::optional<std::string> modem_imei;
  std::optional<std::string> modem_operator;
  bool nfc_present = false;
  std::string usb_mode;

  // Applications, storage and updates.
  std::vector<InstalledApp> installed_apps;
  std::vector<StorageEntry> storage_entries;
  std::optional<std::uint32_t> update_status;

  // Date and time.
  std::string date_text;
  std::string time_text;
  std::string time_zone;
  bool ntp_enabled = true;
  bool date_picker_open = false;
  bool datetime_set_failed = false;
  // How often the date or time has been edited or set by hand: a clock read asked for before
  // the last time keeps the editor's values and a set's outcome shown.
  std::uint64_t datetime_edits = 0;
  EditDate edit_date;
  std::int32_t calendar_year = 2000;
  std::uint8_t calendar_month = 1;
  EditTime edit_time;

  // The toolkit's view of the application.
  std::string app_id() const override;
  std::optional<fenra::WindowConfig> window_config() const override;
  void restore_state(const std::vector<std::uint8_t>& bytes) override;
  std::vector<std::uint8_t> save_state() const override;
  void set_sender(fenra::MessageSender sender) override;
  std::vector<fenra::Message> poll() override;
  void update(fenra::Message msg) override;
  fenra::Element view() const override;
  bool is_animating() const override;
  std::optional<std::string> take_focus_request() override;
  // Escape with nothing left to close: back to the home page, or the end of the run there.
  fenra::EscapeOutcome on_escape() override;
  // Releases the start-up jobs.
  void first_frame_presented() override;
  // Refuses the pages of later starts from now on.
  void loop_ended() override;
  // No more reads; the user's changes not made yet still run. Waits (within worker_end_limit)
  // for them and the jobs still going, then leaves the single instance.
  void run_ended() override;

  // A value arriving on any of the job channels wakes the loop, as a sent message does, so
  // that it is drawn in the next frame. Call again after replacing a receiver.
  void wake_on_results();

  // The rotation drop-down starts with the first entry chosen.
  static fenra::ComboState initial_rotation_combo();
};

}  // namespace talvio
