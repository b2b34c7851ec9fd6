#include "theme/rsvg_library.h"

#include <dlfcn.h>

#include <optional>

#include "util/library_symbol.h"
#include "util/log.h"

namespace fenra {
namespace {

std::optional<RsvgLibrary> load() {
  void* lib = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    log_note("theme", "SVG icons unavailable: {}", dlerror());
    return std::nullopt;
  }
  RsvgLibrary l{};
  // g_object_unref, g_error_free and the cairo calls come from librsvg's own dependencies (a
  // lookup through the handle never finds the program's own cairo).
  if (resolve_symbol(lib, "rsvg_handle_new_from_data", l.new_from_data) &&
      resolve_symbol(lib, "rsvg_handle_get_intrinsic_size_in_pixels", l.intrinsic_size_in_pixels) &&
      resolve_symbol(lib, "rsvg_handle_get_intrinsic_dimensions", l.intrinsic_dimensions) &&
      resolve_symbol(lib, "rsvg_handle_render_document", l.render_document) &&
      resolve_symbol(lib, "g_object_unref", l.object_unref) &&
      resolve_symbol(lib, "g_error_free", l.error_free) &&
      resolve_symbol(lib, "cairo_image_surface_create", l.image_surface_create) &&
      resolve_symbol(lib, "cairo_surface_status", l.surface_status) &&
      resolve_symbol(lib, "cairo_surface_flush", l.surface_flush) &&
      resolve_symbol(lib, "cairo_surface_destroy", l.surface_destroy) &&
      resolve_symbol(lib, "cairo_image_surface_get_data", l.image_surface_get_data) &&
      resolve_symbol(lib, "cairo_image_surface_get_stride", l.image_surface_get_stride) &&
      resolve_symbol(lib, "cairo_create", l.create) &&
      resolve_symbol(lib, "cairo_scale", l.scale) &&
      resolve_symbol(lib, "cairo_destroy", l.destroy))
    return l;
  log_note("theme", "SVG icons unavailable: librsvg lacks an entry point");
  return std::nullopt;
}

}  // namespace

const RsvgLibrary* rsvg_library() {
  // The library stays loaded for the life of the process: bitmaps and handles may refer to it.
  static const std::optional<RsvgLibrary> lib = load();
  return lib ? &*lib : nullptr;
}

}  // namespace fenra
