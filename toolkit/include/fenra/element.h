#pragma once
// Placeholder until the element tree lands: the runtime only stores the view's root.

namespace fenra {

struct Element {};

}  // namespace fenra
