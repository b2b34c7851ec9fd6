#pragma once
// The compositor's advertised globals and the binding rule: an interface below its minimum
// version is refused, otherwise it is bound at min(advertised, maximum).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fenra/result.h"

struct wl_display;
struct wl_registry;
struct wl_event_queue;
struct wl_interface;
struct wl_compositor;
struct wl_subcompositor;
struct wl_shm;
struct wl_output;
struct wl_data_device_manager;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct zxdg_output_manager_v1;
struct zwlr_layer_shell_v1;
struct zwp_text_input_manager_v3;
struct xdg_activation_v1;
struct ext_foreign_toplevel_list_v1;
struct ext_foreign_toplevel_handle_v1;
struct wp_cursor_shape_manager_v1;

namespace fenra {

struct AdvertisedGlobal {
  std::string interface;
  std::uint32_t version = 0;
  std::uint32_t name = 0;
};

enum class BindError { NotPresent, UnsupportedVersion };
const char* bind_error_name(BindError e);

struct BindChoice {
  std::uint32_t name = 0;
  std::uint32_t version = 0;
};

// The first advertised global with that interface name, at the version to bind.
Result<BindChoice, BindError> choose_binding(const std::vector<AdvertisedGlobal>& globals,
                                             std::string_view interface, std::uint32_t min,
                                             std::uint32_t max);

class Registry {
 public:
  // Asks for wl_registry and does one round trip; error: the connection's error text.
  static Result<std::unique_ptr<Registry>, std::string> create(wl_display* display);
  ~Registry();

  const std::vector<AdvertisedGlobal>& globals() const { return globals_; }

  // Told about globals announced and removed after start-up (a removed global is still in the
  // list while its hook runs).
  std::function<void(const AdvertisedGlobal&)> on_global_added;
  std::function<void(const AdvertisedGlobal&)> on_global_removed;
  wl_registry* raw() const { return registry_; }

  // Binds `interface` (its wl_interface name) by the rule above.
  Result<void*, BindError> bind(const wl_interface* iface, std::uint32_t min, std::uint32_t max,
                                std::uint32_t* bound_version = nullptr);
  // Binds every advertised global of that interface.
  std::vector<std::pair<void*, std::uint32_t>> bind_all(const wl_interface* iface,
                                                        std::uint32_t min, std::uint32_t max);

 private:
  Registry() = default;
  wl_registry* registry_ = nullptr;
  std::vector<AdvertisedGlobal> globals_;
  friend struct RegistryListener;
};

struct OutputState {
  wl_output* output = nullptr;
  std::uint32_t name = 0;
  std::int32_t scale = 1;
};

// Gives a bound output back: the compositor keeps the object of a removed output alive until the
// client releases it, which takes a request from version 3 on; before that the client can only
// forget it.
void release_output(wl_output* output);

// The connection of a run and the globals bound on it.
struct Globals {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  std::uint32_t compositor_version = 0;
  wl_shm* shm = nullptr;
  // The pixel formats wl_shm advertised, in the order they came.
  std::vector<std::uint32_t> shm_formats;
  wl_subcompositor* subcompositor = nullptr;
  zwlr_layer_shell_v1* layer_shell = nullptr;
  xdg_wm_base* wm_base = nullptr;
  zxdg_decoration_manager_v1* decoration_manager = nullptr;
  zwp_text_input_manager_v3* text_input_manager = nullptr;
  wl_data_device_manager* data_device_manager = nullptr;
  xdg_activation_v1* activation = nullptr;
  ext_foreign_toplevel_list_v1* foreign_toplevel_list = nullptr;
  std::vector<ext_foreign_toplevel_handle_v1*> foreign_toplevels;
  zxdg_output_manager_v1* output_manager = nullptr;
  wp_cursor_shape_manager_v1* cursor_shape_manager = nullptr;
  std::vector<OutputState> outputs;
};

}  // namespace fenra
