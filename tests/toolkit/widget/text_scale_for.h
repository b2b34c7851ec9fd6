#pragma once
// The desktop's text-size factor for the length of a scope: set on entry, back to 1 however the
// scope ends, so that no later test sees it.

#include "canvas/text_scale.h"

namespace fenra {

class TextScaleFor {
 public:
  explicit TextScaleFor(float factor) { set_text_scale(factor); }
  ~TextScaleFor() { set_text_scale(1); }
  TextScaleFor(const TextScaleFor&) = delete;
  TextScaleFor& operator=(const TextScaleFor&) = delete;
};

}  // namespace fenra
