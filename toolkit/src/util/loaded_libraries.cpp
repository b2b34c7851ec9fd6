/*
 * Lists the libraries mapped into the process by file name and pins newly mapped ones with an
 * extra dlopen reference.
 */
#include "util/loaded_libraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstddef>

namespace fenra {

std::set<std::string> loaded_libraries() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        // The main program reports an empty name and is left out.
        if (info->dlpi_name && info->dlpi_name[0] != '\0')
          static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

void keep_loaded_since(const std::set<std::string>& before) {
  for (const auto& name : loaded_libraries()) {
    // Libraries already mapped before are left as they were.
    if (before.count(name)) continue;
    // Taken without loading anything; the extra reference is never dropped.
    if (void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) (void)h;
  }
}

}  // namespace fenra
