#pragma once
// The date and time page: automatic time, the current date, time and zone, and, while automatic
// time is off, the manual editor with its calendar, time fields and Apply button.

#include <cstdint>
#include <optional>
#include <string>

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

// The editor's date as shown: year padded to four characters (sign included), month and day
// to two digits.
std::string edit_date_text(const EditDate& date);

// Today's date in the local time zone.
EditDate local_today();

fenra::Element date_time_page(const State& state);
// The same with a given today, for the calendar's mark.
fenra::Element date_time_page(const State& state, const EditDate& today);

}  // namespace talvio
