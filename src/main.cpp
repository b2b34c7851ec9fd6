#include <cstdio>
#include <memory>

#include "fenra/app.h"

int main() {
  std::fprintf(stderr, "talvio-settings: start-up is not built yet\n");
  return 1;
}
