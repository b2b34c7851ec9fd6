#pragma once
// The device's facts, the clock's texts and the theme's wallpaper read into the state: what the
// about, battery, display, date and time and wallpaper pages show of them.

#include "app/page.h"
#include "system/system_root.h"

namespace talvio {

class State;

// Reads the facts below the state's system root again.
void refresh_device_status(State& state);
// Whether the page shows what refresh_device_status reads (or the clock text): such a page is
// read afresh on entry and redrawn after every snapshot, changed or not.
bool page_shows_live_facts(Page page);
void refresh_datetime_text(State& state, const SystemRoot& root = {});
// The work of entering the date and time page: the date, time and zone texts at once, then
// whether the clock is set automatically, read on the clock's lane without waiting; its answer
// also fills the manual editor and clears a failed clock change.
void refresh_ntp_state(State& state, const SystemRoot& root = {});
void load_datetime_editor(State& state);
void find_theme_wallpaper(State& state);

}  // namespace talvio
