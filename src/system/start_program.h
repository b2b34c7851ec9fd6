#pragma once
// Starting a program that the settings program does not wait for.

#include <string>
#include <vector>

namespace talvio {

// Starts argv[0] (looked up on PATH when it holds no "/") with the rest as its arguments, no
// shell, sharing our standard streams and environment. Returns at once; a background thread
// reaps the child so that it never lingers as a zombie. A failed start is silent: returns false.
bool start_program(const std::vector<std::string>& argv);

}  // namespace talvio
