#pragma once
// librsvg, loaded on the first icon that needs rasterising rather than at start: it and what it
// pulls in (pango, gio, libxml2) are megabytes of resident memory that a window without SVG
// icons never uses.

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace fenra {

struct RsvgLibrary {
  RsvgHandle* (*new_from_data)(const guint8*, gsize, GError**);
  gboolean (*intrinsic_size_in_pixels)(RsvgHandle*, gdouble*, gdouble*);
  void (*intrinsic_dimensions)(RsvgHandle*, gboolean*, RsvgLength*, gboolean*, RsvgLength*,
                               gboolean*, RsvgRectangle*);
  gboolean (*render_document)(RsvgHandle*, cairo_t*, const RsvgRectangle*, GError**);
  void (*object_unref)(gpointer);
  void (*error_free)(GError*);
};

// The library's entry points, loaded once per process; none when it cannot be loaded (then no
// SVG icon can be drawn, as with a document librsvg rejects).
const RsvgLibrary* rsvg_library();

}  // namespace fenra
