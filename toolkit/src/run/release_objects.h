#pragma once
// What a run bound or made on the Wayland connection outside the surface records, freed when the
// run ends.

namespace fenra {

struct AppData;

// Frees, on our side only, every Wayland object the run bound or made outside the surface
// records (which destroy their own objects): the globals, seats, outputs, the devices of the seats
// and the session objects. No request is sent for them; the connection closes right after, and the
// compositor drops what a client leaves behind. Freed objects are cleared, so a second call does
// nothing.
void release_wayland_objects(AppData& app);

// Takes every window of the run off the screen at once (the main window, the overlays, the
// per-output surfaces) and ends the accessibility bridge, whose objects describe them: what the
// run still does after its loop (the user's changes) goes on unseen.
void take_windows_down(AppData& app);

}  // namespace fenra
