/* The floor for a first window: a minimal Wayland client that maps one flat 1280x800 wl_shm
 * buffer and does nothing else. scripts/startup-figures.sh builds it and times it beside the
 * application. It connects, binds wl_compositor, wl_shm and xdg_wm_base, waits for the first
 * configure, commits one buffer and then only answers pings until it is terminated.
 *
 * The buffer's pages are handed over populated when it is mapped and are never written: a fresh
 * shared-memory file reads as zeros, one flat colour. Filling it pixel by pixel would fault in
 * every page one at a time, which on a virtual machine costs more than the rest of the client
 * together and would make the floor, and so every ratio to it, mean less than it says. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

struct client {
  struct wl_compositor *compositor;
  struct wl_shm *shm;
  struct xdg_wm_base *wm_base;
  int configured;
  int32_t width, height;
};

static void wm_ping(void *data, struct xdg_wm_base *wm, uint32_t serial) {
  (void)data;
  xdg_wm_base_pong(wm, serial);
}
static const struct xdg_wm_base_listener wm_listener = {wm_ping};

static void global(void *data, struct wl_registry *reg, uint32_t name, const char *iface,
                   uint32_t version) {
  struct client *c = data;
  (void)version;
  if (strcmp(iface, wl_compositor_interface.name) == 0)
    c->compositor = wl_registry_bind(reg, name, &wl_compositor_interface, 4);
  else if (strcmp(iface, wl_shm_interface.name) == 0)
    c->shm = wl_registry_bind(reg, name, &wl_shm_interface, 1);
  else if (strcmp(iface, xdg_wm_base_interface.name) == 0) {
    c->wm_base = wl_registry_bind(reg, name, &xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(c->wm_base, &wm_listener, c);
  }
}
static void global_remove(void *data, struct wl_registry *reg, uint32_t name) {
  (void)data, (void)reg, (void)name;
}
static const struct wl_registry_listener registry_listener = {global, global_remove};

static void surface_configure(void *data, struct xdg_surface *xs, uint32_t serial) {
  struct client *c = data;
  xdg_surface_ack_configure(xs, serial);
  c->configured = 1;
}
static const struct xdg_surface_listener surface_listener = {surface_configure};

static void toplevel_configure(void *data, struct xdg_toplevel *t, int32_t w, int32_t h,
                               struct wl_array *states) {
  struct client *c = data;
  (void)t, (void)states;
  if (w > 0 && h > 0) c->width = w, c->height = h;
}
static void toplevel_close(void *data, struct xdg_toplevel *t) {
  (void)data, (void)t;
  exit(0);
}
static const struct xdg_toplevel_listener toplevel_listener = {toplevel_configure, toplevel_close};

int main(void) {
  struct client c = {0};
  c.width = 1280;
  c.height = 800;
  struct wl_display *display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "bare-shm-client: no Wayland display\n");
    return 1;
  }
  struct wl_registry *reg = wl_display_get_registry(display);
  wl_registry_add_listener(reg, &registry_listener, &c);
  wl_display_roundtrip(display);
  if (!c.compositor || !c.shm || !c.wm_base) {
    fprintf(stderr, "bare-shm-client: missing globals\n");
    return 1;
  }
  struct wl_surface *surface = wl_compositor_create_surface(c.compositor);
  struct xdg_surface *xs = xdg_wm_base_get_xdg_surface(c.wm_base, surface);
  xdg_surface_add_listener(xs, &surface_listener, &c);
  struct xdg_toplevel *top = xdg_surface_get_toplevel(xs);
  xdg_toplevel_add_listener(top, &toplevel_listener, &c);
  xdg_toplevel_set_app_id(top, "bare-shm-client");
  wl_surface_commit(surface);
  while (!c.configured && wl_display_dispatch(display) >= 0) {
  }

  const int32_t stride = c.width * 4;
  const size_t size = (size_t)stride * (size_t)c.height;
  int fd = memfd_create("bare-shm-client", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, (off_t)size) != 0) return 1;
  void *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  if (pixels == MAP_FAILED) return 1;
  struct wl_shm_pool *pool = wl_shm_create_pool(c.shm, fd, (int32_t)size);
  struct wl_buffer *buffer =
      wl_shm_pool_create_buffer(pool, 0, c.width, c.height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, c.width, c.height);
  wl_surface_commit(surface);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
