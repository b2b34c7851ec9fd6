#include "fenra/unicode.h"

#include <dlfcn.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>
#include <unicode/uvernum.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "fenra/utf8.h"
#include "util/library_symbol.h"
#include "util/log.h"

namespace fenra {
namespace {

// The library's entry points carry its version in their names (u_strToLower_72): the
// headers' renaming macros spell them.
#define FENRA_ICU_NAME_(x) #x
#define FENRA_ICU_NAME(x) FENRA_ICU_NAME_(x)

struct IcuLibrary {
  decltype(&u_strFromUTF8WithSub) from_utf8;
  decltype(&u_strToUTF8WithSub) to_utf8;
  decltype(&u_strToLower) to_lower;
  decltype(&u_isUWhiteSpace) white_space;
  decltype(&u_hasBinaryProperty) has_property;
  decltype(&u_charType) char_type;
  decltype(&utf8_prevCharSafeBody) prev_char;
  decltype(&utext_openUTF8) open_utf8_text;
  decltype(&utext_close) close_text;
  decltype(&ubrk_open) open_breaks;
  decltype(&ubrk_setUText) set_break_text;
  decltype(&ubrk_next) next_break;
  decltype(&ubrk_close) close_breaks;
};

std::optional<IcuLibrary> load() {
  void* lib = dlopen("libicuuc.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    log_note("util", "Unicode library unavailable ({}); ASCII rules only", dlerror());
    return std::nullopt;
  }
  IcuLibrary l{};
  if (resolve_symbol(lib, FENRA_ICU_NAME(u_strFromUTF8WithSub), l.from_utf8) &&
      resolve_symbol(lib, FENRA_ICU_NAME(u_strToUTF8WithSub), l.to_utf8) &&
      resolve_symbol(lib, FENRA_ICU_NAME(u_strToLower), l.to_lower) &&
      resolve_symbol(lib, FENRA_ICU_NAME(u_isUWhiteSpace), l.white_space) &&
      resolve_symbol(lib, FENRA_ICU_NAME(u_hasBinaryProperty), l.has_property) &&
      resolve_symbol(lib, FENRA_ICU_NAME(u_charType), l.char_type) &&
      resolve_symbol(lib, FENRA_ICU_NAME(utf8_prevCharSafeBody), l.prev_char) &&
      resolve_symbol(lib, FENRA_ICU_NAME(utext_openUTF8), l.open_utf8_text) &&
      resolve_symbol(lib, FENRA_ICU_NAME(utext_close), l.close_text) &&
      resolve_symbol(lib, FENRA_ICU_NAME(ubrk_open), l.open_breaks) &&
      resolve_symbol(lib, FENRA_ICU_NAME(ubrk_setUText), l.set_break_text) &&
      resolve_symbol(lib, FENRA_ICU_NAME(ubrk_next), l.next_break) &&
      resolve_symbol(lib, FENRA_ICU_NAME(ubrk_close), l.close_breaks))
    return l;
  log_note("util", "Unicode library lacks an entry point; ASCII rules only");
  return std::nullopt;
}

const IcuLibrary* icu() {
  // Loaded once and kept for the life of the process.
  static const std::optional<IcuLibrary> lib = load();
  return lib ? &*lib : nullptr;
}

// Plain ASCII text, such as every English title and most queries, gets the same answer from
// its own bytes: Unicode's lower-case mapping and white space agree with ASCII's there, so it
// never wakes the library.
bool ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool ascii_space(char32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// UTF-16 as the library works on it; ill-formed input reads as U+FFFD.
std::u16string to_utf16(const IcuLibrary& l, std::string_view text) {
  std::u16string out(text.size() + 1, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = 0;
  l.from_utf8(out.data(), static_cast<int32_t>(out.size()), &n, text.data(),
              static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string to_utf8(const IcuLibrary& l, const char16_t* s, int32_t length) {
  std::string out(static_cast<std::size_t>(length) * 3 + 1, '\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = 0;
  l.to_utf8(out.data(), static_cast<int32_t>(out.size()), &n, s, length, 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string lower_utf16(const IcuLibrary& l, const char16_t* s, int32_t length) {
  // Lower-casing can lengthen the text (U+0130 becomes two code units); asked again with the
  // length the library needs.
  std::u16string out(static_cast<std::size_t>(length) + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = l.to_lower(out.data(), static_cast<int32_t>(out.size()), s, length, "", &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(n) + 1, u'\0');
      continue;
    }
    if (U_FAILURE(err)) return {};
    return to_utf8(l, out.data(), n);
  }
  return {};
}

// Characters that join nothing: no mark, vowel sign, joiner, modifier, flag letter or Hangul
// jamo among them, and none that a following one joins except through those. Where a text holds
// nothing else, a cluster starts at each character (a CR LF pair aside), as the library would
// say: the program's Latin, Cyrillic, Chinese, Japanese and Korean texts never need it.
bool joins_nothing(char32_t c) {
  return c < 0x0300 || (c >= 0x0370 && c <= 0x0482) || (c >= 0x048A && c <= 0x052F) ||
         (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) ||
         (c >= 0x3000 && c <= 0x3029) || (c >= 0x3041 && c <= 0x3096) ||
         (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xFF01 && c <= 0xFF60);
}

// Where each character starts, a CR LF pair counting as one; an ill-formed sequence is one
// character. Whether every character of the text joins nothing, in `plain`.
std::vector<std::size_t> character_starts(std::string_view text, bool& plain) {
  std::vector<std::size_t> out;
  out.reserve(text.size());
  plain = true;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Sequence seq = utf8_sequence_at(text.substr(i));
    if (!(i > 0 && text[i] == '\n' && text[i - 1] == '\r')) out.push_back(i);
    plain = plain && seq.valid && joins_nothing(seq.code);
    i += seq.length;
  }
  return out;
}

std::vector<std::size_t> library_grapheme_starts(const IcuLibrary& l, std::string_view text) {
  UErrorCode err = U_ZERO_ERROR;
  UText ut = UTEXT_INITIALIZER;
  l.open_utf8_text(&ut, text.data(), static_cast<int64_t>(text.size()), &err);
  UBreakIterator* breaks = l.open_breaks(UBRK_CHARACTER, "", nullptr, 0, &err);
  if (breaks) l.set_break_text(breaks, &ut, &err);
  std::vector<std::size_t> out;
  if (U_SUCCESS(err)) {
    // Indices into a UTF-8 text are its byte offsets.
    out.push_back(0);
    for (int32_t at = l.next_break(breaks);
         at != UBRK_DONE && static_cast<std::size_t>(at) < text.size(); at = l.next_break(breaks))
      out.push_back(static_cast<std::size_t>(at));
  }
  if (breaks) l.close_breaks(breaks);
  l.close_text(&ut);
  return out;
}

}  // namespace

std::vector<std::size_t> unicode_grapheme_starts(std::string_view utf8) {
  bool plain = true;
  std::vector<std::size_t> starts = character_starts(utf8, plain);
  // The library's break positions count to 2^31 - 1.
  const bool fits = utf8.size() <= static_cast<std::size_t>(INT32_MAX);
  const IcuLibrary* l = plain || !fits ? nullptr : icu();
  if (!l) return starts;
  std::vector<std::size_t> clusters = library_grapheme_starts(*l, utf8);
  return clusters.empty() ? starts : clusters;
}

std::string unicode_lower(std::string_view utf8) {
  const IcuLibrary* l = ascii(utf8) ? nullptr : icu();
  if (!l) return ascii_lower(utf8);
  const std::u16string s = to_utf16(*l, utf8);
  return lower_utf16(*l, s.data(), static_cast<int32_t>(s.size()));
}

std::string unicode_trim_lower(std::string_view utf8) {
  const IcuLibrary* l = ascii(utf8) ? nullptr : icu();
  if (!l) {
    while (!utf8.empty() && ascii_space(static_cast<unsigned char>(utf8.front())))
      utf8.remove_prefix(1);
    while (!utf8.empty() && ascii_space(static_cast<unsigned char>(utf8.back())))
      utf8.remove_suffix(1);
    return ascii_lower(utf8);
  }
  const std::u16string s = to_utf16(*l, utf8);
  const int32_t length = static_cast<int32_t>(s.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U16_NEXT(s.data(), next, length, c);
    if (!l->white_space(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t prev = end;
    UChar32 c;
    U16_PREV(s.data(), start, prev, c);
    if (!l->white_space(c)) break;
    end = prev;
  }
  return lower_utf16(*l, s.data() + start, end - start);
}

bool unicode_alphabetic(char32_t c) {
  const IcuLibrary* l = icu();
  if (!l) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return l->has_property(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool unicode_numeric(char32_t c) {
  const IcuLibrary* l = icu();
  if (!l) return c >= '0' && c <= '9';
  const auto type = l->char_type(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::int32_t unicode_utf8_previous(const std::uint8_t* s, std::int32_t start, std::int32_t& i) {
  std::int32_t c = s[--i];
  if (U8_IS_SINGLE(c)) return c;
  const IcuLibrary* l = icu();
  if (!l) return -1;
  return l->prev_char(s, start, &i, c, -1);
}

}  // namespace fenra
