/*
 * Each entry views the fuzzer's bytes as text, hands them to one reader of outside input and
 * discards what it returns; entry_named maps a target's name to its function. The theme,
 * desktop-entry and exec readers only ever see valid UTF-8, so those entries return early on
 * anything else. The preference, session and exec entries also feed the writer's output back
 * through the reader. Only exec_line checks that round trip, and a mismatch stops the process with
 * a trap so the fuzzer records the input.
 */
#include "entries.h"

#include <string>

#include "app/config.h"
#include "fenra/utf8.h"
#include "session/session_store.h"
#include "system/audio.h"
#include "system/bluetooth.h"
#include "system/compositor_socket.h"
#include "system/desktop_exec.h"
#include "system/installed_apps.h"
#include "system/snapshot_facts.h"
#include "system/update_check.h"
#include "theme/schema/mod.h"

namespace talvio::fuzz {

namespace {

// The view borrows the fuzzer's buffer without copying, so it must not outlive data; its bytes are
// not checked for UTF-8 here.
std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

void theme_file(const std::uint8_t* data, std::size_t size) {
  const std::string text(text_of(data, size));
  // The reader hands over valid UTF-8 only.
  if (!fenra::valid_utf8(text)) return;
  (void)fenra::build_theme_from_text("/nonexistent-theme-folder", text);
}

void preference_file(const std::uint8_t* data, std::size_t size) {
  // Any bytes are parsed, and the pairs come back through render_config so that the writer is
  // fuzzed as well; the second result is not compared.
  const auto pairs = parse_config(text_of(data, size));
  // What is written back reads back as the same pairs.
  const auto again = parse_config(render_config(pairs));
  (void)again;
}

void session_file(const std::uint8_t* data, std::size_t size) {
  // Only a file that decodes is encoded and decoded again; for undecodable input the entry does
  // nothing more.
  if (auto f = fenra::decode_session_file(text_of(data, size))) {
    (void)fenra::decode_session_file(fenra::encode_session_file(*f));
  }
}

void compositor_reply(const std::uint8_t* data, std::size_t size) {
  const auto reply = text_of(data, size);
  (void)parse_outputs_reply(reply);
  (void)reply_number_field(reply, "scale");
  (void)reply_number_field(reply, "automatic");
}

void tool_output(const std::uint8_t* data, std::size_t size) {
  const auto all = text_of(data, size);
  // The first newline splits the input: the tool's name before it, its output after it. Input
  // without a newline, or with a name not listed below, exercises no reader.
  const auto nl = all.find('\n');
  if (nl == std::string_view::npos) return;
  const auto tool = all.substr(0, nl);
  const auto out = all.substr(nl + 1);
  // Names are compared exactly, so a name with a trailing "\r" or space selects no reader.
  if (tool == "mmcli") {
    (void)modem_field(out, "modem.3gpp.imei");
    (void)modem_field(out, "modem.3gpp.operator-name");
  } else if (tool == "wpctl") {
    (void)volume_from_wpctl(out);
    (void)audio_devices_from_wpctl(out);
  } else if (tool == "bluetoothctl") {
    (void)collect_bt_addresses(out);
    (void)bt_icon_from_info(out);
    (void)bt_pairing_succeeded(out);
    (void)bluetooth_powered_from(out);
  } else if (tool == "ip") {
    (void)route_source_address(out);
  } else if (tool == "rfkill") {
    (void)airplane_mode_from_rfkill(out);
  } else if (tool == "apt") {
    (void)count_apt_update_lines(out);
  } else if (tool == "dnf") {
    (void)count_dnf_update_lines(out);
  }
}

void desktop_entry(const std::uint8_t* data, std::size_t size) {
  const auto text = text_of(data, size);
  if (!fenra::valid_utf8(text)) return;
  (void)parse_desktop_entry(text, "/usr/share/applications/fuzz.desktop");
}

namespace {

// An argument as an entry's author writes it to be read back whole: quoted, with '"', '`', '$'
// and '\' escaped for the quotes and "%" doubled, then the escapes of a string value.
std::string quoted_exec_argument(std::string_view arg) {
  // The first pass wraps the argument in double quotes, backslash-escaping '"', '`', '$' and '\'
  // and doubling '%'; for example a$%b becomes "a\$%%b".
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  // The second pass applies string-value escapes: backslash, newline, tab and carriage return.
  // Continuing the example, "a\$%%b" becomes "a\\$%%b".
  for (char c : quoted) {
    if (c == '\\')
      value += "\\\\";
    else if (c == '\n')
      value += "\\n";
    else if (c == '\t')
      value += "\\t";
    else if (c == '\r')
      value += "\\r";
    else
      value += c;
  }
  return value;
}

}  // namespace

void exec_line(const std::uint8_t* data, std::size_t size) {
  const auto text = text_of(data, size);
  if (!fenra::valid_utf8(text)) return;
  // The same fixed context is used for both parses, so the round trip compares commands built from
  // the same name, icon and entry path.
  const ExecContext context{"Fuzz %c \"name\"", "fuzz-icon", "/usr/share/applications/a b.desktop"};
  const auto command = exec_command(text, context);
  // A line the parser rejects ends the test; only commands that parse are checked.
  if (!command) return;
  // Every command read back from its arguments quoted is the same command.
  std::string again;
  for (const auto& arg : *command) {
    // Quoted arguments are joined by single spaces, so an empty argument still appears as its own
    // "" pair.
    if (!again.empty()) again += ' ';
    again += quoted_exec_argument(arg);
  }
  // __builtin_trap aborts at once, which the fuzzer reports as a crash with this input saved.
  if (exec_command(again, context) != command) __builtin_trap();
}

Entry entry_named(std::string_view name) {
  struct Named {
    std::string_view name;
    Entry entry;
  };
  // The lookup is a linear, case-sensitive scan over the seven names.
  static constexpr Named kEntries[] = {
      {"theme_file", theme_file},     {"preference_file", preference_file},
      {"session_file", session_file}, {"compositor_reply", compositor_reply},
      {"tool_output", tool_output},   {"desktop_entry", desktop_entry},
      {"exec_line", exec_line},
  };
  for (const auto& e : kEntries)
    if (e.name == name) return e.entry;
  // Callers must check for nullptr before calling the result.
  return nullptr;
}

}  // namespace talvio::fuzz
