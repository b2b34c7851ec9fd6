/*
 * Keeps font bytes and FreeType faces for the toolkit. FontBytes holds a read-only file mapping, a
 * borrowed process-lifetime range, or an owned string. RasterFont builds its own FreeType library
 * and face over those bytes and answers glyph lookups, metrics and coverage bitmaps under a
 * per-font mutex. The primary font, the fallback slots and the fontconfig database each live in a
 * function-local static, built on first call and kept until exit. Fallback slots map their file at
 * most once and build their font at most once, the first time a character matches.
 */
#include "text/system_fonts.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "util/saturate.h"
#include FT_FREETYPE_H

// The embedded font's bytes, placed by the build (see toolkit/cmake/embedded_font.cmake).
extern "C" const unsigned char fenra_embedded_font_start[];
extern "C" const unsigned char fenra_embedded_font_end[];

namespace fenra {

// Tried in this order by primary_font(), so earlier paths are preferred.
const std::array<const char*, 10> PRIMARY_FONT_PATHS = {
    "/usr/share/fonts/opentype/sora/Sora-Regular.otf",
    "/usr/share/fonts/truetype/sora/Sora-Regular.ttf",
    "/usr/share/fonts/sora/Sora-Regular.ttf",
    "/usr/share/fonts/TTF/Sora-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};

// Each entry pairs a file with the face to use inside it. Slots are searched in array order, so
// the first file whose character map covers a character answers for it, and later files are only
// mapped when earlier ones lack it.
const std::array<FontPath, 11> FALLBACK_FONT_PATHS = {{
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0},
    {"/usr/share/fonts/noto/NotoSans-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", 0},
    {"/usr/share/fonts/noto/NotoSansDevanagari-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf", 0},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
    {"/usr/share/fonts/opentype/noto-cjk/NotoSansCJK-Regular.ttc", 2},
    {"/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc", 2},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
}};

FontBytesView embedded_primary_font() {
  // The size is the distance between the two build-placed symbols.
  return {fenra_embedded_font_start,
          static_cast<std::size_t>(fenra_embedded_font_end - fenra_embedded_font_start)};
}

// ---- FontBytes

std::shared_ptr<const FontBytes> FontBytes::map_file(const std::string& path) {
  // Non-blocking open: a FIFO in place of a font must not stop us; fstat then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  // A failed open leaves nothing to close.
  if (fd < 0) return nullptr;
  struct stat st {};
  // Directories, devices and FIFOs are refused here. An empty file is refused too, since mmap
  // rejects a zero length and empty bytes hold no font.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    ::close(fd);
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  // The mapping stays valid after its descriptor closes, so the descriptor is closed before the
  // result is checked.
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) return nullptr;
  // mapped is true, so the destructor unmaps exactly these bytes.
  return std::shared_ptr<const FontBytes>(
      new FontBytes(static_cast<const std::uint8_t*>(p), size, true));
}

std::shared_ptr<const FontBytes> FontBytes::borrow_static(FontBytesView bytes) {
  // mapped is false: the destructor never releases these bytes, so they must outlive every holder.
  return std::shared_ptr<const FontBytes>(new FontBytes(bytes.data(), bytes.size(), false));
}

std::shared_ptr<const FontBytes> FontBytes::take(std::string bytes) {
  // Empty bytes give no object, matching map_file's refusal of empty files.
  if (bytes.empty()) return nullptr;
  return std::shared_ptr<const FontBytes>(new FontBytes(std::move(bytes)));
}

FontBytes::~FontBytes() {
  // Owned strings free themselves; only a mapping needs munmap.
  if (mapped_ && data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

// ---- RasterFont

std::shared_ptr<const RasterFont> RasterFont::load(std::shared_ptr<const FontBytes> bytes,
                                                   std::uint32_t face_index) {
  if (!bytes || bytes->empty()) return nullptr;
  // The object exists before any FreeType call, so every early return below releases whatever was
  // set up through the destructor.
  std::shared_ptr<RasterFont> f(new RasterFont());
  // A FreeType memory face reads the caller's bytes in place, so the font keeps them alive for as
  // long as the face.
  f->bytes_ = std::move(bytes);
  f->face_index_ = face_index;
  // Each font has its own FreeType library, so fonts share no rasteriser state and one mutex per
  // font is enough.
  if (FT_Init_FreeType(&f->library_) != 0) {
    // Cleared so the destructor never passes a failed handle to FreeType.
    f->library_ = nullptr;
    return nullptr;
  }
  const auto view = f->bytes_->view();
  if (FT_New_Memory_Face(f->library_, view.data(), static_cast<FT_Long>(view.size()),
                         static_cast<FT_Long>(face_index), &f->face_) != 0) {
    f->face_ = nullptr;
    return nullptr;
  }
  // Without a Unicode character map, the face's first map is used instead.
  if (FT_Select_Charmap(f->face_, FT_ENCODING_UNICODE) != 0 && f->face_->num_charmaps > 0) {
    FT_Set_Charmap(f->face_, f->face_->charmaps[0]);
  }
  f->units_per_em_ = static_cast<std::uint16_t>(f->face_->units_per_EM);
  f->glyph_count_ = static_cast<std::uint32_t>(f->face_->num_glyphs);
  // Only scalable faces with a nonzero ascender or descender get line metrics. The gap is height
  // minus the ascent-to-descent span: ascender 800, descender -200, height 1200 gives a gap of
  // 200.
  if (FT_IS_SCALABLE(f->face_) && f->units_per_em_ > 0 &&
      (f->face_->ascender != 0 || f->face_->descender != 0)) {
    const float asc = f->face_->ascender, desc = f->face_->descender;
    f->line_metrics_ =
        FontLineMetrics{asc, desc, static_cast<float>(f->face_->height) - (asc - desc)};
  }
  return f;
}

RasterFont::~RasterFont() {
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
}

std::uint32_t RasterFont::glyph_index(char32_t c) const {
  // The shared FreeType face is not safe for concurrent use, so every access holds the font's
  // lock.
  std::lock_guard lock(mutex_);
  return FT_Get_Char_Index(face_, static_cast<FT_ULong>(c));
}

bool RasterFont::load_glyph(std::uint32_t glyph, float px, bool render) const {
  // The negated comparison also rejects NaN, as well as zero and negative sizes.
  if (!(px > 0) || !std::isfinite(px)) return false;
  // A glyph bitmap grows with the square of the size: beyond the limit nothing is rendered
  // (far larger than any screen), though metrics still are.
  if (render && px > kMaxRasterPixels) return false;
  // Sizes are clamped, then turned into 26.6 fixed point: 12 px becomes 768.
  const auto size26 = saturate_round<FT_F26Dot6>(std::min(px, 16384.0f) * 64.0f);
  // At 72 dpi a point equals a pixel. The lower bound of 1 keeps very small sizes from becoming
  // zero.
  if (FT_Set_Char_Size(face_, 0, std::max<FT_F26Dot6>(size26, 1), 72, 72) != 0) return false;
  // Unhinted outlines keep rasterised advances equal to the shaper's scaled ones.
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  // The metrics path stops after loading the outline; only rasterize renders.
  if (render && FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  return true;
}

GlyphMetrics RasterFont::metrics(std::uint32_t glyph, float px) const {
  std::lock_guard lock(mutex_);
  GlyphMetrics m;
  // On failure the default metrics are returned.
  if (!load_glyph(glyph, px, false)) return m;
  const FT_Glyph_Metrics& gm = face_->glyph->metrics;
  // linearHoriAdvance is 16.16 fixed point and unaffected by pixel rounding, hence the division by
  // 65536.
  m.advance_width = static_cast<float>(face_->glyph->linearHoriAdvance) / 65536.0f;
  // Bearings and sizes are 26.6 values. Left and bottom round down and right and top round up, so
  // the box covers every partly covered pixel: bearing 96 (1.5 px) and width 320 (5 px) give left
  // 1, right 7, width 6.
  const int left = saturate_floor<int>(static_cast<double>(gm.horiBearingX) / 64.0);
  const int right = saturate_ceil<int>(static_cast<double>(gm.horiBearingX + gm.width) / 64.0);
  const int top = saturate_ceil<int>(static_cast<double>(gm.horiBearingY) / 64.0);
  const int bottom = saturate_floor<int>(static_cast<double>(gm.horiBearingY - gm.height) / 64.0);
  m.xmin = left;
  m.ymin = bottom;
  // Clamped so a degenerate outline gives zero, never a wrapped unsigned size.
  m.width = static_cast<std::uint32_t>(std::max(right - left, 0));
  m.height = static_cast<std::uint32_t>(std::max(top - bottom, 0));
  return m;
}

RasterGlyph RasterFont::rasterize(std::uint32_t glyph, float px) const {
  std::lock_guard lock(mutex_);
  RasterGlyph g;
  if (!load_glyph(glyph, px, true)) return g;
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  g.advance = static_cast<float>(slot->linearHoriAdvance) / 65536.0f;
  g.xmin = slot->bitmap_left;
  g.width = bm.width;
  g.height = bm.rows;
  // bitmap_top is the top row measured upward from the baseline, so the bottom edge is top minus
  // rows: top 10 with 12 rows gives ymin -2.
  g.ymin = slot->bitmap_top - static_cast<int>(bm.rows);
  // Only 8-bit grey coverage is copied. Other pixel modes keep their bounds and advance but report
  // zero size.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) {
    g.width = g.height = 0;
    return g;
  }
  g.coverage.resize(std::size_t{bm.width} * bm.rows);
  for (unsigned row = 0; row < bm.rows; ++row) {
    // Rows are pitch bytes apart and the pitch can include padding, so each row's width bytes are
    // copied into the tightly packed coverage.
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
    std::copy(src, src + bm.width,
              g.coverage.begin() + static_cast<std::ptrdiff_t>(row) * bm.width);
  }
  return g;
}

// ---- primary font

FontRef load_primary_font(const std::vector<std::string>& candidates) {
  std::shared_ptr<const FontBytes> bytes;
  for (const auto& path : candidates) {
    struct stat st {};
    // stat only probes for the file. Opening, and refusing what cannot be mapped, happens in
    // map_file.
    if (::stat(path.c_str(), &st) != 0) continue;
    // Once a file is found, later candidates are not tried even when it cannot be read.
    bytes = FontBytes::map_file(path);
    break;
  }
  if (bytes) {
    // The primary font always uses the file's first face.
    if (auto font = RasterFont::load(bytes, 0)) return FontRef{font, bytes, 0};
  }
  // A readable file that the rasteriser rejects falls back to the embedded font too.
  auto embedded = FontBytes::borrow_static(embedded_primary_font());
  return FontRef{RasterFont::load(embedded, 0), embedded, 0};
}

FontRef primary_font() {
  // A function-local static is initialised once even with concurrent callers. Every caller gets a
  // copy sharing the same font and bytes.
  static const FontRef font = [] {
    std::vector<std::string> paths(PRIMARY_FONT_PATHS.begin(), PRIMARY_FONT_PATHS.end());
    return load_primary_font(paths);
  }();
  return font;
}

// ---- fallback fonts

FallbackFonts::FallbackFonts(std::vector<FontPath> slots) {
  for (auto& p : slots) {
    // Slots are held by pointer because once_flag and atomic cannot be moved when the vector
    // grows.
    auto s = std::make_unique<Slot>();
    s->path = std::move(p);
    slots_.push_back(std::move(s));
  }
}

const std::shared_ptr<const FontBytes>& FallbackFonts::slot_bytes(Slot& s) {
  // Concurrent callers wait for the single attempt. A null result is kept too, so a missing file
  // is never probed again.
  std::call_once(s.bytes_once, [&] {
    s.bytes = FontBytes::map_file(s.path.path);
    // Set inside the once-call, so bytes_loaded turns true only after the attempt has finished.
    s.bytes_done = true;
  });
  return s.bytes;
}

bool FallbackFonts::bytes_loaded(std::size_t slot) const {
  // at() throws for an index past the last slot.
  return slots_.at(slot)->bytes_done.load();
}

std::optional<std::size_t> FallbackFonts::slot_for_char(char32_t c) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // Slots are mapped lazily in order; once a slot matches, the slots after it are not touched.
    const auto& bytes = slot_bytes(*slots_[i]);
    if (!bytes) continue;
    // The tables are parsed again on every call; only the bytes are cached.
    auto face = FaceTables::parse(bytes->view(), slots_[i]->path.face_index);
    if (!face || !face->has_table("cmap")) continue;
    if (face->unicode_glyph(c)) return i;
  }
  return std::nullopt;
}

std::optional<FontRef> FallbackFonts::font_for_char(char32_t c) {
  const auto found = slot_for_char(c);
  if (!found) return std::nullopt;
  {
    Slot& s = *slots_[*found];
    // slot_for_char has already run slot_bytes on this slot, so the bytes need no further
    // once-call.
    const auto& bytes = s.bytes;
    // A build that fails leaves the font empty for good; it is not attempted again.
    std::call_once(s.font_once, [&] {
      if (auto font = RasterFont::load(bytes, s.path.face_index))
        s.font = FontRef{font, bytes, s.path.face_index};
    });
    // The matching slot answers even when its font cannot be built.
    return s.font;
  }
}

std::optional<FontRef> fallback_font_for_char(char32_t c) {
  static FallbackFonts fonts(
      std::vector<FontPath>(FALLBACK_FONT_PATHS.begin(), FALLBACK_FONT_PATHS.end()));
  return fonts.font_for_char(c);
}

// ---- system font database

struct SystemFontDb {
  FcConfig* config = nullptr;
  ~SystemFontDb() {
    if (config != nullptr) FcConfigDestroy(config);
  }
};

std::shared_ptr<SystemFontDb> system_font_db() {
  // If fontconfig fails, the database still exists with a null config, which the destructor skips.
  static const std::shared_ptr<SystemFontDb> db = [] {
    auto d = std::make_shared<SystemFontDb>();
    d->config = FcInitLoadConfigAndFonts();
    return d;
  }();
  return db;
}

}  // namespace fenra
