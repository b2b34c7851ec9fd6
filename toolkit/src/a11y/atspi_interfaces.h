#pragma once
// The AT-SPI interfaces a node's object answers on the accessibility bus: Accessible (every
// object, the application's too), Component (every node), and Action, Value, Text and
// EditableText where the node's interface bits name them. Each registers its members on an
// object not yet finished; the answers are read from `objects` when a call arrives, so
// `objects` outlives the object.

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>

#include "a11y/atspi_objects.h"

namespace fenra {

void register_accessible(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id);
void register_component(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id);
void register_action(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id);
void register_value(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id);
void register_text(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id);
// Edits go to the loop as requests; a password field's content never leaves it.
void register_editable_text(sdbus::IObject& o, AtspiObjects& objects, std::uint64_t id);

}  // namespace fenra
