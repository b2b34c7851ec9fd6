#pragma once
// wl_surface as compositors of wl_compositor version 6 speak it. The system's libwayland knows
// wl_surface only up to version 5; a version-6 surface may receive preferred_buffer_scale and
// preferred_buffer_transform, which a version-5 description would treat as a fatal unknown
// event. Surfaces are therefore created with this fuller description.

#include <cstdint>

struct wl_compositor;
struct wl_surface;
struct wl_output;

namespace fenra {

struct SurfaceListenerV6 {
  void (*enter)(void* data, wl_surface* surface, wl_output* output);
  void (*leave)(void* data, wl_surface* surface, wl_output* output);
  void (*preferred_buffer_scale)(void* data, wl_surface* surface, std::int32_t factor);
  void (*preferred_buffer_transform)(void* data, wl_surface* surface, std::uint32_t transform);
};

// wl_compositor.create_surface with the version-6 description.
wl_surface* create_surface_v6(wl_compositor* compositor);
int add_surface_listener_v6(wl_surface* surface, const SurfaceListenerV6* listener, void* data);

}  // namespace fenra
