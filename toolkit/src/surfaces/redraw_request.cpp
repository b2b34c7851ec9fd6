#include "surfaces/redraw_request.h"

#include <algorithm>

namespace fenra {

RedrawRequest merge_id_lists(RedrawRequest a, RedrawRequest b) {
  if (!a || !b) return std::nullopt;
  std::vector<SurfaceId> out = std::move(*a);
  for (SurfaceId& id : *b) {
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
  }
  return out;
}

}  // namespace fenra
