#pragma once
// Which toolkit surface is meant: the main window or one overlay. Per-output surfaces have no id.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace fenra {

struct OverlayId {
  std::int32_t value = 0;
  bool operator==(const OverlayId&) const = default;
  auto operator<=>(const OverlayId&) const = default;
};

struct SurfaceId {
  struct Main {
    bool operator==(const Main&) const = default;
  };
  struct Overlay {
    OverlayId id;
    bool operator==(const Overlay&) const = default;
  };

  std::variant<Main, Overlay> v = Main{};

  static SurfaceId main() { return SurfaceId{Main{}}; }
  static SurfaceId overlay(OverlayId id) { return SurfaceId{Overlay{id}}; }

  bool is_main() const { return std::holds_alternative<Main>(v); }
  std::optional<OverlayId> overlay_id() const {
    if (auto* o = std::get_if<Overlay>(&v)) return o->id;
    return std::nullopt;
  }
  bool operator==(const SurfaceId&) const = default;
};

// Diagnostic form of an overlay id: "OverlayId(3)"; the pretty form puts the field on its own
// indented line.
std::string debug_string(OverlayId id, bool pretty = false);

}  // namespace fenra
