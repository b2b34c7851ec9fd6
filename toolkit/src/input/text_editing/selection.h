#pragma once
// Queries of a surface's text-editing state: the focused field's text, a field's layout
// parameters and the selected text.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "surfaces/surface_state.h"

namespace fenra {

struct TextFieldInfo {
  std::string text;
  Rect rect;
  bool multiline = false;
  bool password = false;
  bool masked = false;           // drawn as bullets (a password field not revealed)
  bool revealed_toggle = false;  // the field draws a reveal toggle (it has a reveal message)
  TextAlign align = TextAlign::Left;
  std::optional<Length> text_size;
  FieldTexts sized_for{};
};

// The current text of a key: its edited text, else its text field's text, else empty.
std::string current_text(const SurfaceState& s, std::uint64_t key);

std::optional<std::pair<std::uint64_t, std::string>> focused_text(const SurfaceState& s);
std::optional<TextFieldInfo> text_field_info(const SurfaceState& s, std::uint64_t key);
std::optional<std::string> selected_text(const SurfaceState& s);

}  // namespace fenra
