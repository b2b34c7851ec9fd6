#pragma once
// The privacy and security pages: the location-services switch and the read-only status of
// the firewall, SELinux, the fingerprint service and enrolment.

#include "app/state.h"
#include "fenra/element.h"

namespace talvio {

fenra::Element location_page(const State& state);
fenra::Element privacy_page(const State& state);
fenra::Element privacy_protection_page(const State& state);
fenra::Element security_status_page(const State& state);
fenra::Element fingerprint_page(const State& state);

}  // namespace talvio
