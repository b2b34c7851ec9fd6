#pragma once
// The stock choice among a few values: one labelled button per value, the one in force filled,
// the others outlined; a tap on any sends its message, the one in force's too. The buttons stand
// side by side where every name fits whole, else one under the other on the group's whole width.
// A name is never shortened: it is what tells the choices apart, and which one is in force.

#include <string>
#include <vector>

#include "fenra/element.h"
#include "fenra/message.h"

namespace fenra {

struct Choice {
  std::string label;
  Message message{};
  bool chosen = false;
};

// The buttons `spacing` pixels apart, in the order given.
Element::Row choice_group(std::vector<Choice> choices, float spacing);

}  // namespace fenra
