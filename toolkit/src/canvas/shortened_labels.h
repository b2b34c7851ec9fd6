#pragma once
// One-line labels shortened with "..." to a width, kept by what they were worked out from: the
// text, the font, the size, the canvas scale and the width. Finding the longest start that fits
// measures the text many times over, and a page draws the same labels frame after frame, so a
// label is worked out again only when one of those changes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fenra {

struct RasterFont;
using FontHandle = std::shared_ptr<const RasterFont>;

// Bounds of what the kept labels hold: entries, and bytes of keys and labels. Past either the
// whole store is emptied; a label whose text alone passes the bytes is never kept.
inline constexpr std::size_t kShortenedLabelLimit = 1024;
inline constexpr std::size_t kShortenedLabelBytes = 256 * 1024;

class ShortenedLabels {
 public:
  // The label kept for these inputs, else the one `work_out` gives, then kept. `font` none is
  // the primary font with fallback.
  std::string get(std::string_view text, const std::optional<FontHandle>& font, float size,
                  float scale, float max_width, const std::function<std::string()>& work_out);
  // Forgets every label (the fonts changed).
  void clear();
  std::size_t size() const { return map_.size(); }
  std::size_t bytes() const { return bytes_; }
  // How many labels were worked out rather than found.
  std::uint64_t worked_out() const { return worked_out_; }

 private:
  struct Key {
    std::string text;
    const RasterFont* font = nullptr;
    std::uint32_t size_bits = 0, scale_bits = 0, width_bits = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  // An entry holds its font, so the identity in the key cannot pass to another font.
  struct Entry {
    std::string label;
    FontHandle font;
  };
  std::unordered_map<Key, Entry, KeyHash> map_;
  std::size_t bytes_ = 0;
  std::uint64_t worked_out_ = 0;
};

}  // namespace fenra
