#pragma once
// The typing window's one text field, shared with the tests that lay it out to find where its
// characters are drawn.
#include <cstring>
#include <string>

#include "fenra/element.h"

namespace typing {

struct Options {
  bool password = false;
  bool revealed = false;  // a password field with its reveal toggle, showing its text
  bool multiline = false;
  std::string text;
};

// --password, --revealed, --multiline and --text=TEXT, in any order.
inline Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--password") == 0) o.password = true;
    if (std::strcmp(argv[i], "--revealed") == 0) o.password = o.revealed = true;
    if (std::strcmp(argv[i], "--multiline") == 0) o.multiline = true;
    if (std::strncmp(argv[i], "--text=", 7) == 0) o.text = argv[i] + 7;
  }
  return o;
}

struct Revealed {};

inline fenra::Element view(const Options& o, const std::string& text,
                           fenra::TextCallback on_change) {
  fenra::Element::TextField field;
  field.text = text;
  field.id = "test/field";
  field.password = o.password;
  field.multiline = o.multiline;
  if (o.revealed) {
    field.revealed = true;
    field.reveal_message = fenra::Message::of(Revealed{});
  }
  field.on_change = std::move(on_change);
  fenra::Element::Column column;
  column.children.push_back(fenra::Element(field));
  return fenra::Element(column);
}

}  // namespace typing
