// Desktop settings held by GSettings, read back for the system snapshot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvio {

// `gsettings get` output as a boolean: "true" (white space trimmed) is true, anything else false.
bool gsettings_bool_from(std::string_view output);

// `gsettings get` output as an unsigned 32-bit number, with or without the "uint32 " type word.
std::optional<std::uint32_t> gsettings_u32_from(std::string_view output);

// Runs `gsettings get schema key`; nothing when the tool could not be run, printed invalid
// UTF-8, or failed without printing anything.
std::optional<bool> read_gsettings_bool(const std::string& schema, const std::string& key);

// Runs `gsettings get schema key`; nothing when the output holds no unsigned 32-bit number.
std::optional<std::uint32_t> read_gsettings_u32(const std::string& schema, const std::string& key);

}  // namespace talvio
