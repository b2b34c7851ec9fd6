// The font configuration library, loaded on its first call.
//
// Two parts of the program refer to it: the linked-in cairo archive's FreeType font backend,
// which nothing here reaches (the toolkit shapes and draws its text itself and hands cairo only
// paths), and the toolkit's system font database, made on first use. Linked as a dependency, the
// library and its XML parser would be loaded and relocated before every first frame for nothing.
// Instead the program defines the functions those two refer to, and each opens the library when
// it is first called and forwards to it. Without the library every call answers as the library
// does for a failed allocation or a missing match.
//
// The definitions are not exported: a component loaded later that uses the library itself
// (librsvg, through pango) binds to the real library, never to these.

#include <dlfcn.h>
// fcfreetype.h needs the main header first.
// clang-format off
#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>
// clang-format on

#include "util/library_symbol.h"
#include "util/log.h"

namespace {

using fenra::resolve_symbol;

struct FontconfigLibrary {
  decltype(&::FcConfigDestroy) config_destroy;
  decltype(&::FcConfigGetCurrent) config_get_current;
  decltype(&::FcConfigSubstitute) config_substitute;
  decltype(&::FcDefaultSubstitute) default_substitute;
  decltype(&::FcFontMatch) font_match;
  decltype(&::FcFreeTypeCharIndex) free_type_char_index;
  decltype(&::FcInitBringUptoDate) init_bring_up_to_date;
  decltype(&::FcInitLoadConfigAndFonts) init_load_config_and_fonts;
  decltype(&::FcPatternAddBool) pattern_add_bool;
  decltype(&::FcPatternAddDouble) pattern_add_double;
  decltype(&::FcPatternAddInteger) pattern_add_integer;
  decltype(&::FcPatternAddString) pattern_add_string;
  decltype(&::FcPatternCreate) pattern_create;
  decltype(&::FcPatternDel) pattern_del;
  decltype(&::FcPatternDestroy) pattern_destroy;
  decltype(&::FcPatternDuplicate) pattern_duplicate;
  decltype(&::FcPatternGet) pattern_get;
  decltype(&::FcPatternGetBool) pattern_get_bool;
  decltype(&::FcPatternGetFTFace) pattern_get_ft_face;
  decltype(&::FcPatternGetInteger) pattern_get_integer;
  decltype(&::FcPatternGetString) pattern_get_string;
};

bool load(FontconfigLibrary& l) {
  void* lib = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fenra::log_line("[fenra] font configuration library unavailable: {}", dlerror());
    return false;
  }
  // dlsym on the library's own handle finds its definitions, not this file's.
  if (resolve_symbol(lib, "FcConfigDestroy", l.config_destroy) &&
      resolve_symbol(lib, "FcConfigGetCurrent", l.config_get_current) &&
      resolve_symbol(lib, "FcConfigSubstitute", l.config_substitute) &&
      resolve_symbol(lib, "FcDefaultSubstitute", l.default_substitute) &&
      resolve_symbol(lib, "FcFontMatch", l.font_match) &&
      resolve_symbol(lib, "FcFreeTypeCharIndex", l.free_type_char_index) &&
      resolve_symbol(lib, "FcInitBringUptoDate", l.init_bring_up_to_date) &&
      resolve_symbol(lib, "FcInitLoadConfigAndFonts", l.init_load_config_and_fonts) &&
      resolve_symbol(lib, "FcPatternAddBool", l.pattern_add_bool) &&
      resolve_symbol(lib, "FcPatternAddDouble", l.pattern_add_double) &&
      resolve_symbol(lib, "FcPatternAddInteger", l.pattern_add_integer) &&
      resolve_symbol(lib, "FcPatternAddString", l.pattern_add_string) &&
      resolve_symbol(lib, "FcPatternCreate", l.pattern_create) &&
      resolve_symbol(lib, "FcPatternDel", l.pattern_del) &&
      resolve_symbol(lib, "FcPatternDestroy", l.pattern_destroy) &&
      resolve_symbol(lib, "FcPatternDuplicate", l.pattern_duplicate) &&
      resolve_symbol(lib, "FcPatternGet", l.pattern_get) &&
      resolve_symbol(lib, "FcPatternGetBool", l.pattern_get_bool) &&
      resolve_symbol(lib, "FcPatternGetFTFace", l.pattern_get_ft_face) &&
      resolve_symbol(lib, "FcPatternGetInteger", l.pattern_get_integer) &&
      resolve_symbol(lib, "FcPatternGetString", l.pattern_get_string))
    return true;
  fenra::log_line("[fenra] font configuration library lacks an entry point");
  return false;
}

const FontconfigLibrary* fontconfig() {
  // Loaded once and kept for the life of the process.
  static const FontconfigLibrary* const lib = [] {
    static FontconfigLibrary l{};
    return load(l) ? &l : nullptr;
  }();
  return lib;
}

}  // namespace

extern "C" {

void FcConfigDestroy(FcConfig* config) {
  if (const auto* l = fontconfig()) l->config_destroy(config);
}

FcConfig* FcConfigGetCurrent() {
  const auto* l = fontconfig();
  return l ? l->config_get_current() : nullptr;
}

FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind) {
  const auto* l = fontconfig();
  return l ? l->config_substitute(config, p, kind) : FcFalse;
}

void FcDefaultSubstitute(FcPattern* pattern) {
  if (const auto* l = fontconfig()) l->default_substitute(pattern);
}

FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result) {
  if (const auto* l = fontconfig()) return l->font_match(config, p, result);
  if (result) *result = FcResultNoMatch;
  return nullptr;
}

FT_UInt FcFreeTypeCharIndex(FT_Face face, FcChar32 ucs4) {
  const auto* l = fontconfig();
  return l ? l->free_type_char_index(face, ucs4) : 0;
}

FcBool FcInitBringUptoDate() {
  const auto* l = fontconfig();
  return l ? l->init_bring_up_to_date() : FcFalse;
}

FcConfig* FcInitLoadConfigAndFonts() {
  const auto* l = fontconfig();
  return l ? l->init_load_config_and_fonts() : nullptr;
}

FcBool FcPatternAddBool(FcPattern* p, const char* object, FcBool b) {
  const auto* l = fontconfig();
  return l ? l->pattern_add_bool(p, object, b) : FcFalse;
}

FcBool FcPatternAddDouble(FcPattern* p, const char* object, double d) {
  const auto* l = fontconfig();
  return l ? l->pattern_add_double(p, object, d) : FcFalse;
}

FcBool FcPatternAddInteger(FcPattern* p, const char* object, int i) {
  const auto* l = fontconfig();
  return l ? l->pattern_add_integer(p, object, i) : FcFalse;
}

FcBool FcPatternAddString(FcPattern* p, const char* object, const FcChar8* s) {
  const auto* l = fontconfig();
  return l ? l->pattern_add_string(p, object, s) : FcFalse;
}

FcPattern* FcPatternCreate() {
  const auto* l = fontconfig();
  return l ? l->pattern_create() : nullptr;
}

FcBool FcPatternDel(FcPattern* p, const char* object) {
  const auto* l = fontconfig();
  return l ? l->pattern_del(p, object) : FcFalse;
}

void FcPatternDestroy(FcPattern* p) {
  if (const auto* l = fontconfig()) l->pattern_destroy(p);
}

FcPattern* FcPatternDuplicate(const FcPattern* p) {
  const auto* l = fontconfig();
  return l ? l->pattern_duplicate(p) : nullptr;
}

FcResult FcPatternGet(const FcPattern* p, const char* object, int id, FcValue* v) {
  const auto* l = fontconfig();
  return l ? l->pattern_get(p, object, id, v) : FcResultNoMatch;
}

FcResult FcPatternGetBool(const FcPattern* p, const char* object, int n, FcBool* b) {
  const auto* l = fontconfig();
  return l ? l->pattern_get_bool(p, object, n, b) : FcResultNoMatch;
}

FcResult FcPatternGetFTFace(const FcPattern* p, const char* object, int n, FT_Face* f) {
  const auto* l = fontconfig();
  return l ? l->pattern_get_ft_face(p, object, n, f) : FcResultNoMatch;
}

FcResult FcPatternGetInteger(const FcPattern* p, const char* object, int n, int* i) {
  const auto* l = fontconfig();
  return l ? l->pattern_get_integer(p, object, n, i) : FcResultNoMatch;
}

FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s) {
  const auto* l = fontconfig();
  return l ? l->pattern_get_string(p, object, n, s) : FcResultNoMatch;
}

}  // extern "C"
