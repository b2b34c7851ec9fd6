#pragma once
// Builds minimal OpenType files in memory: a table directory with "head" and "cmap", for tests
// of character-map rules that no installed font shows.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fenra::test {

inline void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

// A format-4 subtable mapping one character to one glyph.
inline std::vector<std::uint8_t> cmap_format4(std::uint16_t c, std::uint16_t glyph) {
  std::vector<std::uint8_t> t;
  put16(t, 4);
  put16(t, 32);  // length
  put16(t, 0);
  put16(t, 4);  // segCountX2: one segment plus the end segment
  put16(t, 0);
  put16(t, 0);
  put16(t, 0);
  put16(t, c);
  put16(t, 0xFFFF);  // end codes
  put16(t, 0);       // reserved pad
  put16(t, c);
  put16(t, 0xFFFF);  // start codes
  put16(t, static_cast<std::uint16_t>(glyph - c));
  put16(t, 1);  // deltas
  put16(t, 0);
  put16(t, 0);  // range offsets
  return t;
}

// A format-12 subtable mapping one character to one glyph.
inline std::vector<std::uint8_t> cmap_format12(std::uint32_t c, std::uint32_t glyph) {
  std::vector<std::uint8_t> t;
  put16(t, 12);
  put16(t, 0);
  put32(t, 28);
  put32(t, 0);
  put32(t, 1);
  put32(t, c);
  put32(t, c);
  put32(t, glyph);
  return t;
}

struct CmapEntry {
  std::uint16_t platform, encoding;
  std::vector<std::uint8_t> subtable;
};

inline std::vector<std::uint8_t> build_font(const std::vector<CmapEntry>& entries,
                                            std::uint16_t upem = 1000) {
  std::vector<std::uint8_t> cmap;
  put16(cmap, 0);
  put16(cmap, static_cast<std::uint16_t>(entries.size()));
  std::uint32_t off = 4 + 8 * static_cast<std::uint32_t>(entries.size());
  for (const auto& e : entries) {
    put16(cmap, e.platform);
    put16(cmap, e.encoding);
    put32(cmap, off);
    off += static_cast<std::uint32_t>(e.subtable.size());
  }
  for (const auto& e : entries) cmap.insert(cmap.end(), e.subtable.begin(), e.subtable.end());
  std::vector<std::uint8_t> head(54, 0);
  head[18] = static_cast<std::uint8_t>(upem >> 8);
  head[19] = static_cast<std::uint8_t>(upem);

  std::vector<std::uint8_t> f;
  put32(f, 0x00010000);
  put16(f, 2);
  put16(f, 32);
  put16(f, 1);
  put16(f, 0);
  const std::uint32_t cmap_off = 12 + 2 * 16;
  const std::uint32_t head_off = cmap_off + static_cast<std::uint32_t>(cmap.size());
  for (auto [tag, o, len] :
       {std::tuple<const char*, std::uint32_t, std::size_t>{"cmap", cmap_off, cmap.size()},
        {"head", head_off, head.size()}}) {
    f.insert(f.end(), tag, tag + 4);
    put32(f, 0);
    put32(f, o);
    put32(f, static_cast<std::uint32_t>(len));
  }
  f.insert(f.end(), cmap.begin(), cmap.end());
  f.insert(f.end(), head.begin(), head.end());
  return f;
}

}  // namespace fenra::test
