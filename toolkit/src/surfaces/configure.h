#pragma once
// How role events reach the surface records: new sizes, scale changes, dismissed overlays.

#include <cstdint>
#include <optional>
#include <utility>

#include "surfaces/surface_records.h"

struct wl_surface;
struct wl_shm;

namespace fenra {

std::optional<SurfaceId> surface_id_for(const SurfaceRecords& surfaces, const wl_surface* surface);

// Applies a new logical size: buffers are made or resized for it, or the size is refused.
void on_configure(SurfaceState& surface, wl_shm* shm, EglContext* egl, std::uint32_t w,
                  std::uint32_t h);
void configure_main_surface(SurfaceRecords& surfaces, std::uint32_t w, std::uint32_t h);
// Destroys an overlay's surface; a drag on it goes on in the main window, and focus and touches
// on it move there through the records' links before this returns. A tooltip shown for it is
// left in the records' effects.
void remove_overlay(SurfaceRecords& surfaces, OverlayId id);
void handle_scale_change(SurfaceRecords& surfaces, wl_surface* surface, std::int32_t factor);
// The new physical size when the factor changed and was applied, else none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> apply_buffer_scale(SurfaceState& surface,
                                                                          wl_shm* shm,
                                                                          std::int32_t factor);

// The window configure of a toplevel (main or overlay window) with the pending size.
void on_window_configure(SurfaceRecords& surfaces, SurfaceState& surface, bool is_main);

}  // namespace fenra
