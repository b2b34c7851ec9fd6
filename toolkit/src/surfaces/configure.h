#pragma once
// How role events reach the surface records: new sizes, scale changes, dismissed overlays.

#include <cstdint>
#include <optional>
#include <utility>

#include "app_state/app_data.h"

struct wl_surface;
struct wl_shm;

namespace fenra {

std::optional<SurfaceId> surface_id_for(const AppData& app, const wl_surface* surface);

// Applies a new logical size: buffers are made or resized for it, or the size is refused.
void on_configure(SurfaceState& surface, wl_shm* shm, EglContext* egl, std::uint32_t w,
                  std::uint32_t h);
void configure_main_surface(AppData& app, std::uint32_t w, std::uint32_t h);
void remove_overlay(AppData& app, OverlayId id);
void handle_scale_change(AppData& app, wl_surface* surface, std::int32_t factor);
// The new physical size when the factor changed and was applied, else none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> apply_buffer_scale(SurfaceState& surface,
                                                                          wl_shm* shm,
                                                                          std::int32_t factor);

// The window configure of a toplevel (main or overlay window) with the pending size.
void on_window_configure(AppData& app, SurfaceState& surface, bool is_main);

}  // namespace fenra
