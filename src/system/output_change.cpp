/*
 * Turns one output change into the compositor's request text and decides whether a later listing
 * shows it applied. Both work by visiting the change's alternative with one lambda per kind, and
 * each check finds the output by connector in the listing.
 */
#include "system/output_change.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "system/compositor_socket.h"

namespace talvio {
namespace {

// Combines the lambdas into one callable, so std::visit picks the one whose parameter matches the
// held alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The first output with this connector, or null; the pointer points into the listing and is good
// only while the listing lives.
const Output* listed(const OutputList& listing, const std::string& connector) {
  auto it = std::find_if(listing.outputs.begin(), listing.outputs.end(),
                         [&](const Output& o) { return o.connector == connector; });
  return it == listing.outputs.end() ? nullptr : &*it;
}

}  // namespace

std::string output_change_request(const OutputChange& change) {
  return std::visit(
      Overloaded{
          [](const OutputChange::Mode& c) { return output_mode_request(c.connector, c.mode); },
          [](const OutputChange::Position& c) {
            return output_position_request(c.connector, c.x, c.y);
          },
          [](const OutputChange::Enabled& c) {
            return output_enabled_request(c.connector, c.enabled);
          },
          [](const OutputChange::Scale& c) { return output_scale_request(c.connector, c.scale); },
      },
      change.value);
}

bool change_shown(const OutputChange& change, const OutputList& listing) {
  return std::visit(Overloaded{
                        [&](const OutputChange::Mode& c) {
                          const Output* o = listed(listing, c.connector);
                          return o && o->current_mode == c.mode;
                        },
                        [&](const OutputChange::Position& c) {
                          const Output* o = listed(listing, c.connector);
                          // An output listed without a position never matches, since an empty
                          // optional compares unequal to any pair.
                          return o && o->position == std::make_pair(c.x, c.y);
                        },
                        [&](const OutputChange::Enabled& c) {
                          const Output* o = listed(listing, c.connector);
                          // An output missing from the listing counts as switched off, so a
                          // request to disable it is shown and a request to enable it is not.
                          return o ? o->enabled == c.enabled : !c.enabled;
                        },
                        [&](const OutputChange::Scale& c) {
                          const Output* o = listed(listing, c.connector);
                          if (!o) return false;
                          // 0 asks for automatic scaling; a scale goes out with two decimals.
                          if (c.scale <= 0.0) return o->scale <= 0.0;
                          // For example, a request for 1.333 goes out as 1.33; a listed 1.33
                          // differs from 1.333 by 0.003, which is under 0.005, so it counts as
                          // shown.
                          return std::fabs(o->scale - c.scale) < 0.005;
                        },
                    },
                    change.value);
}

bool display_mode_shown(bool extend, const OutputList& listing) {
  return listing.extend == extend;
}

}  // namespace talvio
