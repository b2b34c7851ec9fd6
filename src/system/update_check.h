// How many package updates are waiting, asked of dnf first and of apt when dnf gives no answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "fenra/channel.h"

namespace talvio {

// Optional count of waiting updates: nothing means no package tool gave an answer.
using UpdateCount = std::optional<std::uint32_t>;

// Lines of `dnf check-update` output that name a package (or a heading of such lines): every
// line that is not empty, not the metadata-age notice and not indented.
std::uint32_t count_dnf_update_lines(std::string_view stdout_bytes);

// Lines of `apt list --upgradable` output that name a package ("name/suite ...").
std::uint32_t count_apt_update_lines(std::string_view stdout_bytes);

// Runs the package tools and returns the count; blocks until they finish. Never called on the
// user-interface thread.
UpdateCount check_updates();

// Body of the update-check job: runs check_updates() and sends its answer once; the answer is
// dropped when a newer check has replaced the receiving end.
void update_check_worker(fenra::Sender<UpdateCount> sender);

}  // namespace talvio
