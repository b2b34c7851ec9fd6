/*
 * Builds the process's single State at start-up and reads the device facts it shows. Three
 * start-up jobs are queued: the first snapshot worker, the update check, and lane reads of the
 * power policy and output scale. Each job gets the state when it runs, and the channel ends they
 * use are stored in the state first. Everything else is read at once from files under `root`, and
 * each reader falls back to a fixed text, zero or false when its file or folder is missing.
 */
#include "app/state_new.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/config.h"
#include "fenra/translations.h"
#include "system/command.h"
#include "system/compositor_socket.h"
#include "system/device_facts.h"
#include "system/power.h"
#include "system/text_file.h"
#include "system/tool_text.h"

namespace talvio {

namespace fs = std::filesystem;

namespace {

// Lines split at line feeds, a carriage return before the line feed dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
  // Each line feed ends a line, and pos steps past it; a trailing line feed adds no empty last
  // line. For example, "a\r\n\nb" gives "a", "" and "b", and empty text gives no lines.
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

// substr clamps to the string's size, so a string shorter than the prefix compares unequal instead
// of throwing.
bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// An iterator error, such as a missing folder, counts the same as an empty folder.
bool dir_has_entries(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  return !ec && it != fs::directory_iterator();
}

}  // namespace

// Only the first "model name" line counts. The text after its first colon is trimmed, and with no
// colon everything after the ten-character key is used. Cores are the "processor" lines, so two
// such lines give 2 and none gives 1.
CpuFacts parse_cpuinfo(std::string_view text) {
  CpuFacts facts;
  std::optional<std::string> model;
  std::uint64_t cores = 0;
  for (std::string_view line : split_lines(text)) {
    if (!model && starts_with(line, "model name")) {
      std::string_view rest = line.substr(10);
      std::size_t colon = rest.find(':');
      if (colon != std::string_view::npos) rest = rest.substr(colon + 1);
      model = std::string(tool_text::trim(rest));
    }
    if (starts_with(line, "processor")) ++cores;
  }
  facts.model = model.value_or("Unknown CPU");
  facts.cores = cores == 0 ? 1 : cores;
  return facts;
}

std::string parse_os_release(const std::optional<std::string>& text) {
  if (!text) return "Talvio OS";
  for (std::string_view line : split_lines(*text)) {
    if (!starts_with(line, "PRETTY_NAME=")) continue;
    // Twelve characters skip "PRETTY_NAME=". Any run of quotes is stripped from both ends, and the
    // first such line wins.
    std::string_view value = line.substr(12);
    while (!value.empty() && value.front() == '"') value.remove_prefix(1);
    while (!value.empty() && value.back() == '"') value.remove_suffix(1);
    return std::string(value);
  }
  return "Talvio OS";
}

std::string read_hostname(const SystemRoot& root) {
  // A missing hostname file gives "talvio".
  auto text = read_text_file(root / "/etc/hostname");
  return text ? tool_text::fact_line(*text) : std::string("talvio");
}

std::string read_kernel_release(const SystemRoot& root) {
  // A missing file gives an empty string, not a fallback name.
  auto text = read_text_file(root / "/proc/sys/kernel/osrelease");
  return text ? std::string(tool_text::trim(*text)) : std::string();
}

bool read_nfc_present(const SystemRoot& root) {
  return dir_has_entries(root / "/sys/class/nfc");
}

// Gadget folders are taken in directory order, and the first non-empty trimmed configuration
// string is returned. Otherwise any UDC entry gives "USB active", and nothing gives "Charging
// only".
std::string read_usb_mode(const SystemRoot& root) {
  std::error_code ec;
  fs::directory_iterator it(root / "/sys/kernel/config/usb_gadget", ec);
  // increment(ec) does not throw, and an error ends the walk early.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    auto text = read_text_file(it->path() / "configs/c.1/strings/0x409/configuration");
    if (!text) continue;
    std::string_view mode = tool_text::trim(*text);
    if (!mode.empty()) return std::string(mode);
  }
  return dir_has_entries(root / "/sys/class/udc") ? "USB active" : "Charging only";
}

State state_new(const SystemRoot& root) {
  State state;
  state.system_root = root;

  // The first sweep and the update check run tools: they start once the first frame is up.
  auto [snapshot_tx, snapshot_rx] = fenra::channel<SystemSnapshot>();
  // The flag is set now, though the worker starts only when the job runs.
  state.snapshot_running = true;
  state.snapshot_tx = std::move(snapshot_tx);
  state.snapshot_rx = std::move(snapshot_rx);
  state.startup_jobs.add(state, [](State& s) {
    // The read stamp is taken when the job runs, not when the state is built.
    s.snapshot_read_from = s.setting_writes.read_starts();
    spawn_snapshot_worker(s.snapshot_tx);
  });

  auto [update_tx, update_rx] = fenra::channel<UpdateCount>();
  state.update_rx = std::move(update_rx);
  state.update_checking = true;
  // The sender moves into the job, which is mutable so it can move it on again. The state keeps
  // only the receiver.
  state.startup_jobs.add(
      state, [tx = std::move(update_tx)](State&) mutable { spawn_update_check(std::move(tx)); });

  // Both lane reads below copy this sender, so it must be stored before the job runs.
  auto [result_tx, result_rx] = fenra::bounded_channel<WorkerResult>(WORKER_RESULT_CAPACITY);
  state.result_tx = std::move(result_tx);
  state.result_rx = std::move(result_rx);

  // The power manager and the compositor are asked on lanes, once the first frame is up: a
  // silent peer must not hold back the first window, and their threads and bus connections do
  // not compete with drawing it. Until they answer, the levels read 0 and the scale automatic;
  // a value the user sets meanwhile is not replaced by their late answer.
  state.startup_jobs.add(state, [](State& s) {
    // Both lane reads carry the same stamp, taken when this job runs.
    const ReadStamp from = s.setting_writes.read_starts();
    s.system_calls.post_read(Lane::Power, "power policy", [tx = s.result_tx, from] {
      const auto [warn, suspend] = read_power_policy();
      (void)tx.send(WorkerResult::PowerPolicy{warn, suspend, from});
    });
    s.system_calls.post_read(Lane::Compositor, "interface scale", [tx = s.result_tx, from] {
      (void)tx.send(WorkerResult::DisplayScale{read_output_scale().first, from});
    });
  });

  // A missing cpuinfo file becomes empty text, giving "Unknown CPU" and 1 core.
  CpuFacts cpu = parse_cpuinfo(read_text_file(root / "/proc/cpuinfo").value_or(""));
  state.cpu_model = std::move(cpu.model);
  state.cpu_cores = cpu.cores;

  auto [mem_total, mem_used] = read_meminfo(root);
  state.mem_total_kb = mem_total;
  state.mem_used_kb = mem_used;

  state.brightness = backlight_level(root);

  state.battery_design_capacity = read_battery_energy("full_design", root);
  state.battery_full_capacity = read_battery_energy("full", root);
  state.battery_cycle_count = read_battery_cycles(root);
  state.ac_online = read_ac_online(root);

  // This value is fixed here, not read from a device.
  state.power_profile = "balanced";

  state.hostname = read_hostname(root);
  state.kernel_release = read_kernel_release(root);
  state.os_name = parse_os_release(read_text_file(root / "/etc/os-release"));
  state.uptime_s = read_uptime(root);
  state.user_name = current_user();
  state.nfc_present = read_nfc_present(root);
  state.usb_mode = read_usb_mode(root);

  state.theme_preference = theme_preference_from_text(config_get("theme_mode"));
  // Only the exact stored text "dark" sets this; a missing key gives false.
  state.wallpaper_dark = config_get("wallpaper_variant") == std::optional<std::string>("dark");

  state.language = std::string(fenra::current_locale());
  // An unset LANG gives "en_US.UTF-8".
  state.system_locale = env_text("LANG").value_or("en_US.UTF-8");

  // One time point is shared, so the last snapshot start and started_at are equal at start-up.
  auto now = std::chrono::steady_clock::now();
  state.last_snapshot_start = now;
  state.open_requests = make_open_requests();
  state.started_at = now;
  return state;
}

}  // namespace talvio
