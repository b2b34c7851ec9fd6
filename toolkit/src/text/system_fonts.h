#pragma once
// The toolkit's fonts, with no configuration: one primary font for interface text (a fixed list
// of usual paths, else the copy of Sora Regular built into the program), eleven per-script
// fallback fonts consulted character by character, and the system font database for text inside
// SVG icons. The system's font files are mapped, not copied, and everything loads on first use and
// stays.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "text/font_tables.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace fenra {

// The whole bytes of a font file: a read-only mapping of the file, or the embedded font.
class FontBytes {
 public:
  // Maps the file; none when it cannot be opened or mapped (or is empty).
  static std::shared_ptr<const FontBytes> map_file(const std::string& path);
  // Bytes that live for the whole process (the embedded font); nothing is copied.
  static std::shared_ptr<const FontBytes> borrow_static(FontBytesView bytes);
  // Bytes read into memory, kept by the font (none when empty): a file that others can write
  // to is read, never mapped, since a mapping of a file cut short under us ends the process
  // with SIGBUS at the next glyph.
  static std::shared_ptr<const FontBytes> take(std::string bytes);

  FontBytes(const FontBytes&) = delete;
  FontBytes& operator=(const FontBytes&) = delete;
  ~FontBytes();

  FontBytesView view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  FontBytes(const std::uint8_t* data, std::size_t size, bool mapped)
      : data_(data), size_(size), mapped_(mapped) {}
  explicit FontBytes(std::string owned)
      : data_(nullptr), size_(owned.size()), mapped_(false), owned_(std::move(owned)) {
    data_ = reinterpret_cast<const std::uint8_t*>(owned_.data());
  }
  const std::uint8_t* data_;
  std::size_t size_;
  bool mapped_;
  std::string owned_;
};

// Line metrics in font units (descent is negative below the baseline).
struct FontLineMetrics {
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
  float line_advance() const { return ascent - descent + line_gap; }
};

// The largest pixel size at which glyphs are rasterised.
inline constexpr float kMaxRasterPixels = 4096.0f;

// A glyph as the rasteriser draws it: bounds relative to the pen on the baseline, y up; the
// coverage is width x height bytes, top row first.
struct RasterGlyph {
  int xmin = 0;
  int ymin = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float advance = 0;
  std::vector<std::uint8_t> coverage;
};

// The glyph rasteriser's font object: immutable from the outside and safe to share between
// threads (the rasteriser state inside is locked).
struct RasterFont {
 public:
  static std::shared_ptr<const RasterFont> load(std::shared_ptr<const FontBytes> bytes,
                                                std::uint32_t face_index);
  ~RasterFont();
  RasterFont(const RasterFont&) = delete;
  RasterFont& operator=(const RasterFont&) = delete;

  // 0 when the font's character map lacks c.
  std::uint32_t glyph_index(char32_t c) const;
  bool has_char(char32_t c) const { return glyph_index(c) != 0; }
  std::uint16_t units_per_em() const { return units_per_em_; }
  std::uint32_t glyph_count() const { return glyph_count_; }
  std::optional<FontLineMetrics> line_metrics() const { return line_metrics_; }
  GlyphMetrics metrics(std::uint32_t glyph, float px) const;
  RasterGlyph rasterize(std::uint32_t glyph, float px) const;
  // The font file's bytes and the face within it, from which the text shaper reads the same
  // face: a font known by its handle alone (a theme family's) shapes its own text with them.
  const std::shared_ptr<const FontBytes>& bytes() const { return bytes_; }
  std::uint32_t face_index() const { return face_index_; }

 private:
  RasterFont() = default;
  bool load_glyph(std::uint32_t glyph, float px, bool render) const;
  mutable std::mutex mutex_;
  std::shared_ptr<const FontBytes> bytes_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::uint32_t face_index_ = 0;
  std::uint16_t units_per_em_ = 0;
  std::uint32_t glyph_count_ = 0;
  std::optional<FontLineMetrics> line_metrics_;
};

// One loaded font: the rasteriser font, the file's bytes (the shaping data) and the face index.
struct FontRef {
  FontHandle font;
  std::shared_ptr<const FontBytes> bytes;
  std::uint32_t face_index = 0;
  FontBytesView shaping_data() const { return bytes ? bytes->view() : FontBytesView{}; }
};

struct FontPath {
  std::string path;
  std::uint32_t face_index = 0;
};

extern const std::array<const char*, 10> PRIMARY_FONT_PATHS;
extern const std::array<FontPath, 11> FALLBACK_FONT_PATHS;

// The Sora Regular font stored in the program.
FontBytesView embedded_primary_font();

// The primary font from a list of candidates: the first path whose metadata can be read; when it
// cannot be mapped, or no path exists, the embedded font.
FontRef load_primary_font(const std::vector<std::string>& candidates);

// Fallback fonts for a list of slots; each slot's bytes and font load at most once.
class FallbackFonts {
 public:
  explicit FallbackFonts(std::vector<FontPath> slots);
  // The first slot whose file is readable and whose Unicode character map maps c; none when no
  // slot does or when that slot's font cannot be built.
  std::optional<FontRef> font_for_char(char32_t c);
  // The index of the slot that answers for c.
  std::optional<std::size_t> slot_for_char(char32_t c);
  std::size_t slot_count() const { return slots_.size(); }
  // Whether a slot's bytes have been read (for tests of lazy loading).
  bool bytes_loaded(std::size_t slot) const;

 private:
  struct Slot {
    FontPath path;
    std::once_flag bytes_once;
    std::shared_ptr<const FontBytes> bytes;
    std::once_flag font_once;
    std::optional<FontRef> font;
    std::atomic<bool> bytes_done{false};
  };
  const std::shared_ptr<const FontBytes>& slot_bytes(Slot& s);
  std::vector<std::unique_ptr<Slot>> slots_;
};

// Process-wide fonts.
FontRef primary_font();
std::optional<FontRef> fallback_font_for_char(char32_t c);

// The system font database handed to the SVG renderer.
struct SystemFontDb;
std::shared_ptr<SystemFontDb> system_font_db();

}  // namespace fenra
