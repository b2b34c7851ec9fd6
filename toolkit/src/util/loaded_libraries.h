#pragma once
// The libraries mapped into the process, and keeping those a driver loaded mapped for good.

#include <set>
#include <string>

namespace fenra {

// The file names of every library mapped into the process.
std::set<std::string> loaded_libraries();

// Keeps every library loaded since `before` mapped until the process ends. A graphics driver
// that eglInitialize loads is unloaded again by eglTerminate, and the blocks it keeps in its
// static memory for the life of the process then have no reference left: a leak check counts
// them against us. Unloading at exit gains nothing.
void keep_loaded_since(const std::set<std::string>& before);

}  // namespace fenra
