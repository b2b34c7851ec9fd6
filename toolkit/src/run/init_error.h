/*
 * Holds one of four start-up failure kinds, each with its own text; display() renders whichever
 * one is held.
 */
#pragma once
// Why the toolkit could not start.

#include <string>
#include <variant>

namespace fenra {

struct InitError {
  struct Connect {
    std::string text;
  };
  struct Registry {
    std::string text;
  };
  struct EventLoopSetup {
    std::string text;
  };
  struct Protocol {
    std::string interface;
    std::string error;
  };
  std::variant<Connect, Registry, EventLoopSetup, Protocol> v;

  std::string display() const;
};

}  // namespace fenra
