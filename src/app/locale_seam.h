#pragma once
// Stand-in for the translation layer's process-wide current locale until the toolkit's
// translations land; replace the calls with the toolkit's and delete this file then.

#include <string>

namespace talvio {

void set_current_locale(std::string code);
std::string current_locale();

}  // namespace talvio
