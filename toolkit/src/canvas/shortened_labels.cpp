/*
 * Looks up shortened labels by their exact inputs and keeps any new ones, emptying the whole map
 * when one would pass a bound.
 */
#include "canvas/shortened_labels.h"

#include <bit>

namespace fenra {

std::size_t ShortenedLabels::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<std::string>()(k.text);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<const void*>()(k.font));
  mix(k.size_bits);
  mix(k.scale_bits);
  mix(k.width_bits);
  return h;
}

std::string ShortenedLabels::get(std::string_view text, const std::optional<FontHandle>& font,
                                 float size, float scale, float max_width,
                                 const std::function<std::string()>& work_out) {
  const FontHandle handle = font ? *font : nullptr;
  // Floats are keyed by their bits, so 0.0 and -0.0 are different keys and any change in value
  // misses.
  Key key{std::string(text), handle.get(), std::bit_cast<std::uint32_t>(size),
          std::bit_cast<std::uint32_t>(scale), std::bit_cast<std::uint32_t>(max_width)};
  if (auto it = map_.find(key); it != map_.end()) return it->second.label;
  ++worked_out_;
  std::string label = work_out();
  // Each entry is also charged 64 bytes on top of its key and label. An entry whose cost alone
  // passes the byte bound is returned without being kept.
  const std::size_t cost = sizeof(Key) + sizeof(Entry) + key.text.size() + label.size() + 64;
  if (cost > kShortenedLabelBytes) return label;
  // The store is emptied before inserting, so the new entry lands in an empty map and stays within
  // both bounds.
  if (map_.size() >= kShortenedLabelLimit || bytes_ + cost > kShortenedLabelBytes) clear();
  map_.emplace(std::move(key), Entry{label, handle});
  bytes_ += cost;
  return label;
}

void ShortenedLabels::clear() {
  map_.clear();
  bytes_ = 0;
}

}  // namespace fenra
