#pragma once
// One key press or release as the toolkit's key handling sees it.

#include <cstdint>
#include <optional>
#include <string>

namespace fenra {

struct KeyEvent {
  std::uint32_t time = 0;           // milliseconds, as the compositor sent it
  std::uint32_t raw_code = 0;       // evdev key code
  std::uint32_t keysym = 0;         // xkb keysym in the state of the moment
  std::optional<std::string> text;  // absent for keys without text and mid-compose
};

// Keysyms the toolkit gives a meaning of its own.
namespace keysym {
inline constexpr std::uint32_t kBackSpace = 0xFF08;
inline constexpr std::uint32_t kTab = 0xFF09;
inline constexpr std::uint32_t kReturn = 0xFF0D;
inline constexpr std::uint32_t kEscape = 0xFF1B;
inline constexpr std::uint32_t kHome = 0xFF50;
inline constexpr std::uint32_t kLeft = 0xFF51;
inline constexpr std::uint32_t kUp = 0xFF52;
inline constexpr std::uint32_t kRight = 0xFF53;
inline constexpr std::uint32_t kDown = 0xFF54;
inline constexpr std::uint32_t kEnd = 0xFF57;
inline constexpr std::uint32_t kKpEnter = 0xFF8D;
inline constexpr std::uint32_t kIsoLeftTab = 0xFE20;
inline constexpr std::uint32_t kDelete = 0xFFFF;
inline constexpr std::uint32_t kSpace = 0x20;
}  // namespace keysym

}  // namespace fenra
