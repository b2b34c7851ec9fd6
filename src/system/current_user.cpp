/*
 * Gives the login name from USER, or "user" when it is unset or not valid UTF-8.
 */
#include <cstdlib>

#include "system/command.h"
#include "system/device_facts.h"

namespace talvio {

std::string current_user() {
  const char* user = std::getenv("USER");
  if (user == nullptr || !valid_utf8(user)) return "user";
  return user;
}

}  // namespace talvio
