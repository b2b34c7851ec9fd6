#pragma once
// Entry points of a library opened with dlopen, typed as the caller's function pointers.

#include <dlfcn.h>

namespace fenra {

// Sets `out` to the library's entry point `name`; false when the library has none.
template <typename F>
bool resolve_symbol(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

}  // namespace fenra
