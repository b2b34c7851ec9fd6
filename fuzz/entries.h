#pragma once
// The readers of outside input that the fuzz targets drive, one entry per target. Each takes
// arbitrary bytes and must neither crash nor hang nor leak; the regression test runs every
// saved input through the same entries in the ordinary build.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talvio::fuzz {

using Entry = void (*)(const std::uint8_t* data, std::size_t size);

void theme_file(const std::uint8_t* data, std::size_t size);
void preference_file(const std::uint8_t* data, std::size_t size);
void session_file(const std::uint8_t* data, std::size_t size);
void compositor_reply(const std::uint8_t* data, std::size_t size);
// The first line names the tool (mmcli, wpctl, bluetoothctl, ip, rfkill, apt, dnf); the rest
// is its output.
void tool_output(const std::uint8_t* data, std::size_t size);
void desktop_entry(const std::uint8_t* data, std::size_t size);
// The value of a desktop entry's Exec key.
void exec_line(const std::uint8_t* data, std::size_t size);

// The entry of a target by its name ("theme_file", ...); nullptr for an unknown name.
Entry entry_named(std::string_view name);

}  // namespace talvio::fuzz
