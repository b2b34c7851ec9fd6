#pragma once
// Texts worked out for a width, kept by what they were worked out from: the text, the font, the
// size, the canvas scale, the width and one more size (the least a line may shrink to, where one
// plays a part). Shortening a label or setting a value's lines measures the text many times over,
// and a page draws the same texts frame after frame, so a text is worked out again only when one
// of those changes. Both stores are bounded in entries and bytes; past either, the whole store is
// emptied, and a result whose text alone passes the bytes is handed back without being kept.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fenra {

struct RasterFont;
using FontHandle = std::shared_ptr<const RasterFont>;

// One line of text as set in its box: its text, the size it is drawn at (logical pixels) and its
// width at that size (buffer pixels).
struct SetLine {
  std::string text;
  float size = 0;
  float width = 0;
  bool operator==(const SetLine&) const = default;
};

inline std::size_t work_result_bytes(const std::string& s) {
  return s.size();
}
inline std::size_t work_result_bytes(const std::vector<SetLine>& lines) {
  std::size_t n = lines.size() * sizeof(SetLine);
  for (const auto& l : lines) n += l.text.size();
  return n;
}

template <class Result>
class TextWorkStore {
 public:
  TextWorkStore(std::size_t entry_limit, std::size_t byte_limit)
      : entry_limit_(entry_limit), byte_limit_(byte_limit) {}

  // The result kept for these inputs, else the one `work_out` gives, then kept. `font` none is
  // the primary font with fallback.
  Result get(std::string_view text, const std::optional<FontHandle>& font, float size, float scale,
             float width, float least, const std::function<Result()>& work_out) {
    const FontHandle handle = font ? *font : nullptr;
    Key key{std::string(text),
            handle.get(),
            std::bit_cast<std::uint32_t>(size),
            std::bit_cast<std::uint32_t>(scale),
            std::bit_cast<std::uint32_t>(width),
            std::bit_cast<std::uint32_t>(least)};
    if (auto it = map_.find(key); it != map_.end()) return it->second.result;
    ++worked_out_;
    Result result = work_out();
    const std::size_t cost =
        sizeof(Key) + sizeof(Entry) + key.text.size() + work_result_bytes(result) + 64;
    if (cost > byte_limit_) return result;
    if (map_.size() >= entry_limit_ || bytes_ + cost > byte_limit_) clear();
    map_.emplace(std::move(key), Entry{result, handle});
    bytes_ += cost;
    return result;
  }
  // Forgets every result (the fonts changed).
  void clear() {
    map_.clear();
    bytes_ = 0;
  }
  std::size_t size() const { return map_.size(); }
  std::size_t bytes() const { return bytes_; }
  // How many results were worked out rather than found.
  std::uint64_t worked_out() const { return worked_out_; }

 private:
  struct Key {
    std::string text;
    const RasterFont* font = nullptr;
    std::uint32_t size_bits = 0, scale_bits = 0, width_bits = 0, least_bits = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::size_t h = std::hash<std::string>()(k.text);
      const auto mix = [&h](std::size_t v) {
        h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      };
      mix(std::hash<const void*>()(k.font));
      mix(k.size_bits);
      mix(k.scale_bits);
      mix(k.width_bits);
      mix(k.least_bits);
      return h;
    }
  };
  // An entry holds its font, so the identity in the key cannot pass to another font.
  struct Entry {
    Result result;
    FontHandle font;
  };
  std::size_t entry_limit_, byte_limit_;
  std::unordered_map<Key, Entry, KeyHash> map_;
  std::size_t bytes_ = 0;
  std::uint64_t worked_out_ = 0;
};

// One-line labels shortened with "..." to a width.
inline constexpr std::size_t kShortenedLabelLimit = 1024;
inline constexpr std::size_t kShortenedLabelBytes = 256 * 1024;

class ShortenedLabels : public TextWorkStore<std::string> {
 public:
  ShortenedLabels() : TextWorkStore(kShortenedLabelLimit, kShortenedLabelBytes) {}
  std::string get(std::string_view text, const std::optional<FontHandle>& font, float size,
                  float scale, float max_width, const std::function<std::string()>& work_out) {
    return TextWorkStore::get(text, font, size, scale, max_width, 0, work_out);
  }
};

// Texts set on lines of a width: a wrapped text's lines, and a value's (whose words too wide for a
// line are drawn smaller). A value as long as a tool's whole output is set once, not per frame.
inline constexpr std::size_t kSetTextLimit = 1024;
inline constexpr std::size_t kSetTextBytes = 2 * 1024 * 1024;

class SetTexts : public TextWorkStore<std::vector<SetLine>> {
 public:
  SetTexts() : TextWorkStore(kSetTextLimit, kSetTextBytes) {}
};

}  // namespace fenra
