#pragma once
// librsvg, loaded on the first icon that needs rasterising rather than at start: it and what it
// pulls in (pango, gio, libxml2) are megabytes of resident memory that a window without SVG
// icons never uses.
// The drawing surface handed to librsvg comes from the cairo that librsvg itself loads: the
// program's own cairo is linked in privately and never meets librsvg's objects.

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
  cairo_surface_t* (*image_surface_create)(cairo_format_t, int, int);
  cairo_status_t (*surface_status)(cairo_surface_t*);
  void (*surface_flush)(cairo_surface_t*);
  void (*surface_destroy)(cairo_surface_t*);
  unsigned char* (*image_surface_get_data)(cairo_surface_t*);
  int (*image_surface_get_stride)(cairo_surface_t*);
  cairo_t* (*create)(cairo_surface_t*);
  void (*scale)(cairo_t*, double, double);
  void (*destroy)(cairo_t*);
};

// The library's entry points, loaded once per process; none when it cannot be loaded (then no
// SVG icon can be drawn, as with a document librsvg rejects).
const RsvgLibrary* rsvg_library();

}  // namespace fenra
