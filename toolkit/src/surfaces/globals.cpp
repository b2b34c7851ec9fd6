/*
 * Keeps the compositor's advertised globals and binds them at a negotiated version.
 * Registry::create installs a listener whose add and remove events keep globals_ current. It then
 * waits one round trip, so the start-up globals are already listed when it returns. Later
 * announcements and removals also reach the optional hooks. bind and bind_all pick versions from
 * that list, and release_output gives back an output by the request its version allows.
 */
#include "surfaces/globals.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace fenra {

const char* bind_error_name(BindError e) {
  // Any value other than NotPresent is reported as UnsupportedVersion.
  return e == BindError::NotPresent ? "NotPresent" : "UnsupportedVersion";
}

Result<BindChoice, BindError> choose_binding(const std::vector<AdvertisedGlobal>& globals,
                                             std::string_view interface, std::uint32_t min,
                                             std::uint32_t max) {
  // Only the first global with a matching interface is considered; a later one with a higher
  // version is never tried. Example: advertised 4, min 3, max 6 binds version 4; with min 5 the
  // result is UnsupportedVersion.
  for (const auto& g : globals) {
    if (g.interface != interface) continue;
    if (g.version < min) return make_err(BindError::UnsupportedVersion);
    return BindChoice{g.name, std::min(g.version, max)};
  }
  return make_err(BindError::NotPresent);
}

struct RegistryListener {
  static void global(void* data, wl_registry*, std::uint32_t name, const char* iface,
                     std::uint32_t version) {
    auto* r = static_cast<Registry*>(data);
    // The hook receives a reference into globals_. A later push_back may reallocate the vector, so
    // the reference must not be kept.
    r->globals_.push_back({iface, version, name});
    if (r->on_global_added) r->on_global_added(r->globals_.back());
  }
  static void global_remove(void* data, wl_registry*, std::uint32_t name) {
    auto* r = static_cast<Registry*>(data);
    auto& g = r->globals_;
    // The hook runs before erasure, once for each entry carrying that name.
    if (r->on_global_removed)
      for (auto x : g)
        if (x.name == name) r->on_global_removed(x);
    g.erase(std::remove_if(g.begin(), g.end(), [&](auto& x) { return x.name == name; }), g.end());
  }
};

namespace {
const wl_registry_listener kRegistryListener = {RegistryListener::global,
                                                RegistryListener::global_remove};
}

Result<std::unique_ptr<Registry>, std::string> Registry::create(wl_display* display) {
  // A plain new is used because the constructor is private, which make_unique cannot reach.
  std::unique_ptr<Registry> r(new Registry());
  r->registry_ = wl_display_get_registry(display);
  if (!r->registry_) return make_err(std::string("wl_display.get_registry failed"));
  // The listener holds the raw Registry pointer. Because the Registry lives on the heap, that
  // address stays valid when the unique_ptr is moved out.
  wl_registry_add_listener(r->registry_, &kRegistryListener, r.get());
  // The round trip blocks until the compositor has answered get_registry, so its initial globals
  // have passed through RegistryListener::global.
  if (wl_display_roundtrip(display) < 0) {
    int e = wl_display_get_error(display);
    // When the display reports no protocol error (0), errno from the failed call is used instead.
    return make_err(std::string(std::strerror(e ? e : errno)));
  }
  return r;
}

Registry::~Registry() {
  if (registry_) wl_registry_destroy(registry_);
}

Result<void*, BindError> Registry::bind(const wl_interface* iface, std::uint32_t min,
                                        std::uint32_t max, std::uint32_t* bound_version) {
  // Matching is by the interface's name string.
  auto c = choose_binding(globals_, iface->name, min, max);
  if (!c) return make_err(c.error());
  if (bound_version) *bound_version = c->version;
  // The proxy comes back untyped, and the caller casts it to the interface it asked for.
  return wl_registry_bind(registry_, c->name, iface, c->version);
}

std::vector<std::pair<void*, std::uint32_t>> Registry::bind_all(const wl_interface* iface,
                                                                std::uint32_t min,
                                                                std::uint32_t max) {
  std::vector<std::pair<void*, std::uint32_t>> out;
  for (const auto& g : globals_) {
    // Unlike bind, globals below `min` are skipped silently and every other match is bound. Each
    // pair carries the proxy and the global's registry name.
    if (g.interface != iface->name || g.version < min) continue;
    out.emplace_back(wl_registry_bind(registry_, g.name, iface, std::min(g.version, max)), g.name);
  }
  return out;
}

void release_output(wl_output* output) {
  if (!output) return;
  // Outputs bound below the release version can only be destroyed locally.
  if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(output);
  else
    wl_output_destroy(output);
}

}  // namespace fenra
