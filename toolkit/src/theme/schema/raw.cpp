/*
 * Reads a parsed theme JSON document into raw records (document, modes, slots, fonts, wallpapers)
 * with error texts in a fixed wording. Each record is a list of Field entries whose closures write
 * into a local result. read_record takes a record either as an object keyed by field name or as an
 * array in declaration order. Tagged values (paints and slots) carry their variant in a `type` key
 * or as the first array element. The first problem throws ReadError, and the two public entry
 * points catch it and return its message, so no partial result escapes.
 */
#include "theme/schema/raw.h"

#include <fmt/format.h>

#include <functional>
#include <limits>

#include "theme/schema/refs.h"

namespace fenra {

using nlohmann::json;

namespace {

// The first fault ends the whole read; it travels up as this exception and becomes the
// document's error text at the top.
struct ReadError {
  std::string message;
};

[[noreturn]] void fail(std::string message) {
  throw ReadError{std::move(message)};
}

// Keeps a float looking like one: 3 gives "3.0", while 2.5, 1e+20, inf and nan already contain one
// of . e E n i and are left alone.
std::string format_float(double d) {
  std::string s = fmt::format("{}", d);
  if (s.find_first_of(".eEni") == std::string::npos) s += ".0";
  return s;
}

// Texts read like "invalid type: string \"x\", expected f32".
[[noreturn]] void wrong_type(const json& v, std::string_view expected) {
  fail(fmt::format("invalid type: {}, expected {}", describe_json(v), expected));
}

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_names(const std::vector<std::string_view>& names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string s = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += ", ";
    s += fmt::format("`{}`", names[i]);
  }
  return s;
}

// Pluralises the count: 1 gives "1 element", 3 gives "3 elements".
std::string elements(std::size_t n) {
  return fmt::format("{} element{}", n, n == 1 ? "" : "s");
}

// ---- scalars

std::string read_string(const json& v) {
  if (!v.is_string()) wrong_type(v, "a string");
  return v.get<std::string>();
}

// JSON null counts as absent; any other non-string is a type error.
std::optional<std::string> read_optional_string(const json& v) {
  if (v.is_null()) return std::nullopt;
  return read_string(v);
}

// Any JSON number is accepted, integer or floating, and narrowed to float.
float read_f32(const json& v) {
  if (!v.is_number()) wrong_type(v, "f32");
  return static_cast<float>(v.get<double>());
}

// Non-negative integers up to 65535 pass; larger ones and negative integers fail as values, and
// anything else, such as 400.0 or a string, fails as a type.
std::uint16_t read_u16(const json& v) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint16_t>::max()) {
      fail(fmt::format("invalid value: integer `{}`, expected u16", n));
    }
    return static_cast<std::uint16_t>(n);
  }
  if (v.is_number_integer()) {
    fail(fmt::format("invalid value: integer `{}`, expected u16", v.get<std::int64_t>()));
  }
  // wrong_type never returns, so no value is needed after it.
  wrong_type(v, "u16");
}

Color read_colour(const json& v) {
  auto c = parse_color(read_string(v));
  if (!c) fail(c.error());
  return *c;
}

// At least two elements are required and both are read before length is checked, so a bad element
// is reported ahead of an over-long array.
std::pair<float, float> read_pair(const json& v) {
  if (!v.is_array()) wrong_type(v, "an array of length 2");
  if (v.size() < 2) fail(fmt::format("invalid length {}, expected an array of length 2", v.size()));
  const float x = read_f32(v[0]);
  const float y = read_f32(v[1]);
  if (v.size() > 2)
    fail(fmt::format("invalid length {}, expected 2 elements in sequence", v.size()));
  return {x, y};
}

template <class E>
struct EnumNames {
  std::vector<std::string_view> names;  // in value order
  // Casts the name's index straight to the enum, so each names list must follow the enum's own
  // order.
  E at(std::size_t i) const { return static_cast<E>(i); }
};

// A name as a string, or an object with that name as its only key and no value.
template <class E>
E read_enum(const json& v, const EnumNames<E>& e, bool empty_object_is_unit) {
  auto lookup = [&](const std::string& s) {
    for (std::size_t i = 0; i < e.names.size(); ++i) {
      if (e.names[i] == s) return e.at(i);
    }
    fail(fmt::format("unknown variant `{}`, expected {}", s, expected_names(e.names)));
  };
  if (v.is_string()) return lookup(v.get<std::string>());
  if (v.is_object()) {
    if (v.size() != 1) fail("invalid value: map, expected map with a single key");
    const auto it = v.begin();
    const E value = lookup(it.key());
    // The single key's value must be null, or an empty object when empty_object_is_unit is set:
    // {"italic": null} reads as italic, and with false {"italic": {}} is refused.
    const bool unit = it->is_null() || (empty_object_is_unit && it->is_object() && it->empty());
    if (!unit) wrong_type(*it, "unit");
    return value;
  }
  wrong_type(v, "string or map");
}

// Each list follows the enum's order, as EnumNames::at requires.
const EnumNames<ColorSpace> kSpaces{{"srgb", "linear-rgb", "oklab"}};
const EnumNames<BlendMode> kBlends{{"normal", "plus-lighter", "overlay", "multiply", "screen"}};
const EnumNames<FontStyle> kStyles{{"normal", "italic"}};
const EnumNames<TextTransform> kTransforms{{"none", "uppercase", "lowercase", "capitalize"}};
const EnumNames<TextDecoration> kDecorations{{"none", "underline", "strikethrough"}};
const EnumNames<WallpaperFit> kFits{{"cover", "contain", "stretch", "center", "tile"}};

// ---- records

struct Field {
  std::string_view key;
  bool required;
  std::function<void(const json&)> read;
  int alias_of = -1;  // index of the field this key is another name for
};

// Refuse fails on a key that no field names; Skip ignores it, as slot bodies and metadata do.
enum class Extras { Refuse, Skip };
// How an over-long array form is reported: by the document's own reader, or by the token
// readers, which see their values buffered.
enum class Overlong { FewerInArray, InSequence };

struct Record {
  std::string_view name;  // "struct RawShadow"
  Extras extras = Extras::Refuse;
  bool array_form = true;
  Overlong overlong = Overlong::InSequence;
};

// Keys are matched against field names one by one, in the object's iteration order, which
// nlohmann::json keeps sorted by key.
void read_object(const json& v, const Record& rec, const std::vector<Field>& fields) {
  std::vector<bool> seen(fields.size(), false);
  for (const auto& [key, value] : v.items()) {
    std::size_t i = 0;
    while (i < fields.size() && fields[i].key != key) ++i;
    if (i == fields.size()) {
      if (rec.extras == Extras::Skip) continue;
      std::vector<std::string_view> names;
      for (const auto& f : fields) names.push_back(f.key);
      fail(fmt::format("unknown field `{}`, expected {}", key, expected_names(names)));
    }
    // An alias marks its target as seen, so giving both "pos" and "position" is reported as a
    // duplicate `pos`.
    const std::size_t logical = fields[i].alias_of >= 0 ? fields[i].alias_of : i;
    if (seen[logical]) fail(fmt::format("duplicate field `{}`", fields[logical].key));
    seen[logical] = true;
    fields[i].read(value);
  }
  // Only primary fields are checked for presence, since an alias's appearance was recorded under
  // its primary's index.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].alias_of < 0 && fields[i].required && !seen[i]) {
      fail(fmt::format("missing field `{}`", fields[i].key));
    }
  }
}

// Field values in declaration order; trailing fields with defaults may be left off.
void read_array(const json& v, std::size_t first, const Record& rec,
                const std::vector<Field>& fields) {
  // Aliases have no position; only primary fields take array slots, in declaration order.
  std::vector<const Field*> logical;
  for (const auto& f : fields) {
    if (f.alias_of < 0) logical.push_back(&f);
  }
  // `first` skips a leading tag element: the tagged array ["linear", 90, [...]] leaves a count of
  // 2.
  const std::size_t count = v.size() - first;
  bool ended = false;
  // Fields are read until the array runs out, and then each remaining required field fails. For
  // example, a shadow given as a one-element array fails at `blur` with "invalid length 1,
  // expected struct RawShadow with 5 elements".
  for (std::size_t i = 0; i < logical.size(); ++i) {
    if (!ended && i < count) {
      logical[i]->read(v[first + i]);
      continue;
    }
    ended = true;
    if (logical[i]->required) {
      fail(fmt::format("invalid length {}, expected {} with {}", i, rec.name,
                       elements(logical.size())));
    }
  }
  // Extra elements are refused after every field has been read; rec.overlong picks the wording, so
  // document records say "expected fewer elements in array" while token records name the expected
  // count.
  if (count > logical.size()) {
    if (rec.overlong == Overlong::FewerInArray) {
      fail(fmt::format("invalid length {}, expected fewer elements in array", count));
    }
    fail(
        fmt::format("invalid length {}, expected {} in sequence", count, elements(logical.size())));
  }
}

// Arrays are accepted only when array_form is set; any other JSON type is a type error naming the
// record.
void read_record(const json& v, const Record& rec, const std::vector<Field>& fields) {
  if (v.is_object()) return read_object(v, rec, fields);
  if (v.is_array() && rec.array_form) return read_array(v, 0, rec, fields);
  wrong_type(v, rec.name);
}

// Space is reserved for the JSON array's size; elements are read in order and the first bad one
// ends the read.
template <class T>
std::vector<T> read_list(const json& v, const std::function<T(const json&)>& element) {
  if (!v.is_array()) wrong_type(v, "a sequence");
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& e : v) out.push_back(element(e));
  return out;
}

// ---- tokens

SlotMetadata read_meta(const json& v) {
  SlotMetadata m;
  const std::vector<Field> fields{
      {"semantic", false, [&](const json& x) { m.semantic = read_optional_string(x); }},
      {"fluent", false, [&](const json& x) { m.fluent = read_optional_string(x); }},
      {"usage", false, [&](const json& x) { m.usage = read_optional_string(x); }},
      {"note", false, [&](const json& x) { m.note = read_optional_string(x); }},
  };
  // Metadata ignores unknown keys, and each text field takes null as absent.
  read_record(v, Record{"struct RawMetadata", Extras::Skip}, fields);
  return m;
}

ColorStop read_stop(const json& v) {
  ColorStop s;
  // "position" is another name for "pos": either one satisfies the required pos, and giving both
  // is a duplicate.
  const std::vector<Field> fields{
      {"pos", true, [&](const json& x) { s.pos = read_f32(x); }},
      {"position", false, [&](const json& x) { s.pos = read_f32(x); }, 0},
      {"color", true, [&](const json& x) { s.color = read_colour(x); }},
  };
  read_record(v, Record{"struct RawColorStop"}, fields);
  return s;
}

Shadow read_shadow(const json& v) {
  Shadow s;
  // spread and blend keep Shadow's defaults when absent; offset is an [dx, dy] pair read through
  // read_pair.
  const std::vector<Field> fields{
      {"offset", true,
       [&](const json& x) {
         const auto [dx, dy] = read_pair(x);
         s.dx = dx;
         s.dy = dy;
       }},
      {"blur", true, [&](const json& x) { s.blur = read_f32(x); }},
      {"spread", false, [&](const json& x) { s.spread = read_f32(x); }},
      {"color", true, [&](const json& x) { s.color = read_colour(x); }},
      {"blend", false, [&](const json& x) { s.blend = read_enum(x, kBlends, true); }},
  };
  read_record(v, Record{"struct RawShadow"}, fields);
  return s;
}

std::vector<ColorStop> read_stops(const json& v) {
  return read_list<ColorStop>(v, read_stop);
}
std::vector<Shadow> read_shadows(const json& v) {
  return read_list<Shadow>(v, read_shadow);
}

// The fields of a linear or radial gradient, shared by slots and surface fills.
std::vector<Field> linear_fields(Paint::Linear& p) {
  // The default colour space is set before the fields are returned, so a gradient without "space"
  // gets LinearRgb; the closures hold a reference to p, which must outlive their use.
  p.space = ColorSpace::LinearRgb;
  return {
      {"angle_deg", true, [&](const json& x) { p.angle_deg = read_f32(x); }},
      {"space", false, [&](const json& x) { p.space = read_enum(x, kSpaces, true); }},
      {"stops", true, [&](const json& x) { p.stops = read_stops(x); }},
  };
}

std::vector<Field> radial_fields(Paint::Radial& p) {
  p.space = ColorSpace::LinearRgb;
  return {
      {"center", true,
       [&](const json& x) {
         const auto [cx, cy] = read_pair(x);
         p.center_x = cx;
         p.center_y = cy;
       }},
      {"radius", true, [&](const json& x) { p.radius = read_f32(x); }},
      {"space", false, [&](const json& x) { p.space = read_enum(x, kSpaces, true); }},
      {"stops", true, [&](const json& x) { p.stops = read_stops(x); }},
  };
}

// A tagged value: the tag and the body (the object without its tag, or the array after it).
struct Tagged {
  // For an object this points at the `type` value inside the original JSON, and for an array at
  // its first element, so the source value must outlive the Tagged.
  const json* tag;
  json body;
  bool is_array;
};

// The object form copies the body without its "type" key; the array form keeps every element and
// read_array later skips index 0. An empty array or an object without "type" fails as a missing
// tag.
Tagged split_tag(const json& v, std::string_view what) {
  if (v.is_object()) {
    const auto it = v.find("type");
    if (it == v.end()) fail("missing field `type`");
    json body = v;
    body.erase("type");
    return Tagged{&*it, std::move(body), false};
  }
  if (v.is_array()) {
    if (v.empty()) fail("missing field `type`");
    return Tagged{&v[0], v, true};
  }
  wrong_type(v, what);
}

void read_body(const Tagged& t, const Record& rec, const std::vector<Field>& fields) {
  if (t.is_array) return read_array(t.body, 1, rec, fields);
  read_object(t.body, rec, fields);
}

// The tag may be a name or a variant index 0 to 2 in the order solid, linear, radial, so {"type":
// 1, "angle_deg": 90, "stops": [...]} reads as a linear gradient; paint bodies refuse unknown
// keys.
Paint read_paint(const json& v) {
  const Tagged t = split_tag(v, "internally tagged enum RawPaint");
  static const std::vector<std::string_view> kNames{"solid", "linear", "radial"};
  std::size_t kind = 0;
  if (t.tag->is_string()) {
    const auto s = t.tag->get<std::string>();
    while (kind < kNames.size() && kNames[kind] != s) ++kind;
    if (kind == kNames.size()) {
      fail(fmt::format("unknown variant `{}`, expected {}", s, expected_names(kNames)));
    }
  } else if (t.tag->is_number_unsigned() || t.tag->is_number_integer()) {
    const auto n = t.tag->get<std::int64_t>();
    if (n < 0 || n > 2) {
      fail(fmt::format("invalid value: integer `{}`, expected variant index 0 <= i < 3", n));
    }
    kind = static_cast<std::size_t>(n);
  } else {
    wrong_type(*t.tag, "variant identifier");
  }
  if (kind == 0) {
    Paint::Solid s;
    read_body(t, Record{"struct variant RawPaint::Solid"},
              {{"color", true, [&](const json& x) { s.color = read_colour(x); }}});
    return Paint{s};
  }
  if (kind == 1) {
    Paint::Linear p;
    read_body(t, Record{"struct variant RawPaint::Linear"}, linear_fields(p));
    return Paint{p};
  }
  Paint::Radial p;
  read_body(t, Record{"struct variant RawPaint::Radial"}, radial_fields(p));
  return Paint{p};
}

// A string names a shared shadow list and an array is read as an inline list; any error inside the
// array is replaced by the generic "did not match any variant" text.
ShadowsRef read_shadows_ref(const json& v) {
  if (v.is_string()) return ShadowsRef{ShadowsRef::Named{v.get<std::string>()}};
  if (v.is_array()) {
    try {
      return ShadowsRef{ShadowsRef::List{read_shadows(v)}};
    } catch (const ReadError&) {
    }
  }
  fail("data did not match any variant of untagged enum RawShadowsRef");
}

// Takes the first of "px" then "mul" that holds a number and ignores other keys: {"px": 20, "mul":
// 1.4} gives 20 px, while {"px": "20"} fails.
LineHeight read_line_height(const json& v) {
  if (v.is_object()) {
    for (const char* key : {"px", "mul"}) {
      const auto it = v.find(key);
      if (it == v.end() || !it->is_number()) continue;
      const float f = static_cast<float>(it->get<double>());
      if (key[0] == 'p') return LineHeight{LineHeight::Px{f}};
      return LineHeight{LineHeight::Multiplier{f}};
    }
  }
  fail("data did not match any variant of untagged enum RawLineHeight");
}

// Accepts {"ref": name} or [name] and returns only the family key.
std::string read_font_ref(const json& v) {
  std::string family;
  read_record(v, Record{"struct RawFontRef"},
              {{"ref", true, [&](const json& x) { family = read_string(x); }}});
  return family;
}

// The text colour stays unparsed text here, and family goes through the font reference record.
std::vector<Field> typography_fields(TypographyFields& t) {
  return {
      {"family", true, [&](const json& x) { t.family = read_font_ref(x); }},
      {"weight", true, [&](const json& x) { t.weight = read_u16(x); }},
      {"style", false, [&](const json& x) { t.style = read_enum(x, kStyles, true); }},
      {"size", true, [&](const json& x) { t.size = read_f32(x); }},
      {"line_height", true, [&](const json& x) { t.line_height = read_line_height(x); }},
      {"letter_spacing", false, [&](const json& x) { t.letter_spacing = read_f32(x); }},
      {"transform", false, [&](const json& x) { t.transform = read_enum(x, kTransforms, true); }},
      {"decoration", false,
       [&](const json& x) { t.decoration = read_enum(x, kDecorations, true); }},
      {"color", false, [&](const json& x) { t.color = read_optional_string(x); }},
  };
}

// The slot tag must be a string, with no variant index as paints allow; every slot body ignores
// unknown keys and takes an optional "meta" record.
Slot read_slot_value(const json& v) {
  const Tagged t = split_tag(v, "internally tagged enum RawSlot");
  if (!t.tag->is_string()) wrong_type(*t.tag, "variant identifier");
  const auto tag = t.tag->get<std::string>();
  SlotMetadata meta;
  // The meta closure writes into the local `meta` by reference, so each branch attaches it after
  // its body has been read.
  const Field meta_field{"meta", false, [&](const json& x) { meta = read_meta(x); }};
  auto with_meta = [&](std::vector<Field> fields) {
    fields.push_back(meta_field);
    return fields;
  };
  if (tag == "color") {
    Color c;
    read_body(t, Record{"struct variant RawSlot::Color", Extras::Skip},
              with_meta({{"value", true, [&](const json& x) { c = read_colour(x); }}}));
    return Slot{Slot::Color{c, meta}};
  }
  if (tag == "linear") {
    Paint::Linear p;
    read_body(t, Record{"struct variant RawSlot::Linear", Extras::Skip},
              with_meta(linear_fields(p)));
    return Slot{Slot::Paint{Paint{p}, meta}};
  }
  if (tag == "radial") {
    Paint::Radial p;
    read_body(t, Record{"struct variant RawSlot::Radial", Extras::Skip},
              with_meta(radial_fields(p)));
    return Slot{Slot::Paint{Paint{p}, meta}};
  }
  if (tag == "shadows") {
    std::vector<Shadow> list;
    read_body(t, Record{"struct variant RawSlot::Shadows", Extras::Skip},
              with_meta({{"shadows", true, [&](const json& x) { list = read_shadows(x); }}}));
    return Slot{Slot::Shadows{std::move(list), meta}};
  }
  if (tag == "surface") {
    // Surface and typography refuse the array form by rejecting the whole value before reading its
    // body.
    if (t.is_array) wrong_type(v, "struct variant RawSlot::Surface");
    Slot::Surface s;
    read_body(
        t, Record{"struct variant RawSlot::Surface", Extras::Skip},
        with_meta({
            {"fill", true, [&](const json& x) { s.fill = read_paint(x); }},
            {"shadows", false,
             [&](const json& x) { s.shadows = x.is_null() ? ShadowsRef{} : read_shadows_ref(x); }},
            {"inset_shadows", false, [&](const json& x) { s.inset_shadows = read_shadows(x); }},
        }));
    // Assigned after read_body, since the meta closure only fills `meta` while the body is read.
    s.meta = meta;
    return Slot{std::move(s)};
  }
  if (tag == "typography") {
    if (t.is_array) wrong_type(v, "struct variant RawSlot::Typography");
    TypographyFields f;
    read_body(t, Record{"struct variant RawSlot::Typography", Extras::Skip},
              with_meta(typography_fields(f)));
    return Slot{Slot::Typography{std::move(f), meta}};
  }
  fail(fmt::format(
      "unknown variant `{}`, expected {}", tag,
      expected_names({"color", "linear", "radial", "shadows", "surface", "typography"})));
}

// ---- document

Record doc_record(std::string_view name) {
  // Document records refuse unknown keys and report long arrays as "expected fewer elements in
  // array".
  return Record{name, Extras::Refuse, true, Overlong::FewerInArray};
}

// Keys come from one JSON object, so each is unique; values are read in the object's iteration
// order and the first bad one ends the read.
template <class T>
std::unordered_map<std::string, T> read_map(const json& v,
                                            const std::function<T(const json&)>& entry) {
  if (!v.is_object()) wrong_type(v, "a map");
  std::unordered_map<std::string, T> out;
  for (const auto& [key, value] : v.items()) out.emplace(key, entry(value));
  return out;
}

RawFontSource read_font_source(const json& v) {
  RawFontSource s;
  read_record(v, doc_record("struct RawFontSource"),
              {{"weight", true, [&](const json& x) { s.weight = read_u16(x); }},
               {"style", false, [&](const json& x) { s.style = read_enum(x, kStyles, false); }},
               {"path", true, [&](const json& x) { s.path = read_string(x); }}});
  return s;
}

RawFontFamily read_font_family(const json& v) {
  RawFontFamily f;
  read_record(v, doc_record("struct RawFontFamily"),
              {{"name", true, [&](const json& x) { f.name = read_string(x); }},
               {"fallbacks", false,
                [&](const json& x) { f.fallbacks = read_list<std::string>(x, read_string); }},
               {"sources", false, [&](const json& x) {
                  f.sources = read_list<RawFontSource>(x, read_font_source);
                }}});
  return f;
}

// An explicit null is the same as leaving the wallpaper out.
std::optional<RawWallpaper> read_wallpaper(const json& v) {
  if (v.is_null()) return std::nullopt;
  RawWallpaper w;
  read_record(v, doc_record("struct RawWallpaper"),
              {{"path", true, [&](const json& x) { w.path = read_string(x); }},
               {"fit", false, [&](const json& x) { w.fit = read_enum(x, kFits, false); }}});
  return w;
}

std::optional<RawLauncher> read_launcher(const json& v) {
  if (v.is_null()) return std::nullopt;
  RawLauncher l;
  read_record(v, doc_record("struct RawLauncher"),
              {{"background", true, [&](const json& x) { l.background = read_string(x); }},
               {"border_radius", true, [&](const json& x) { l.border_radius = read_f32(x); }}});
  return l;
}

std::optional<RawWindowControls> read_window_controls(const json& v) {
  if (v.is_null()) return std::nullopt;
  RawWindowControls w;
  // Each closure is bound to one optional member; the texts stay unparsed until resolve_mode turns
  // them into colours.
  auto colour = [](std::optional<std::string>& out) {
    return [&out](const json& x) { out = read_optional_string(x); };
  };
  read_record(v, doc_record("struct RawWindowControls"),
              {{"bar_bg", false, colour(w.bar_bg)},
               {"icon", false, colour(w.icon)},
               {"hover_bg", false, colour(w.hover_bg)},
               {"pressed_bg", false, colour(w.pressed_bg)},
               {"close_hover_bg", false, colour(w.close_hover_bg)},
               {"close_icon", false, colour(w.close_icon)},
               {"focus_ring", false, colour(w.focus_ring)}});
  return w;
}

RawMode read_mode(const json& v) {
  RawMode m;
  read_record(
      v, doc_record("struct RawMode"),
      {{"wallpaper", false, [&](const json& x) { m.wallpaper = read_wallpaper(x); }},
       {"lockscreen", false, [&](const json& x) { m.lockscreen = read_wallpaper(x); }},
       {"launcher", false, [&](const json& x) { m.launcher = read_launcher(x); }},
       {"window_controls", false,
        [&](const json& x) { m.window_controls = read_window_controls(x); }},
       {"slots", false, [&](const json& x) { m.slots = read_map<Slot>(x, read_slot_value); }}});
  return m;
}

// "theme" and "modes" are required and are read as nested records in place; "fonts" is optional,
// and every level refuses unknown keys.
RawThemeDocument read_document(const json& v) {
  RawThemeDocument d;
  read_record(
      v, doc_record("struct RawThemeDocument"),
      {{"theme", true,
        [&](const json& x) {
          read_record(x, doc_record("struct RawThemeMeta"),
                      {{"id", true, [&](const json& y) { d.theme.id = read_string(y); }},
                       {"name", true, [&](const json& y) { d.theme.name = read_string(y); }}});
        }},
       {"fonts", false,
        [&](const json& x) { d.fonts = read_map<RawFontFamily>(x, read_font_family); }},
       {"modes", true, [&](const json& x) {
          read_record(x, doc_record("struct RawModes"),
                      {{"light", true, [&](const json& y) { d.modes.light = read_mode(y); }},
                       {"dark", true, [&](const json& y) { d.modes.dark = read_mode(y); }}});
        }}});
  return d;
}

}  // namespace

// Integers are shown with their value, floats through format_float (a JSON 2.0 gives "floating
// point `2.0`"), arrays as "sequence" and objects as "map".
std::string describe_json(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case json::value_t::number_float:
      return fmt::format("floating point `{}`", format_float(v.get<double>()));
    case json::value_t::string:
      return fmt::format("string \"{}\"", v.get<std::string>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "unexpected value";
  }
}

// Only ReadError is caught here; other exceptions, such as bad_alloc, pass on to the caller.
Result<RawThemeDocument, std::string> read_theme_document(const json& value) {
  try {
    return read_document(value);
  } catch (const ReadError& e) {
    return make_err(e.message);
  }
}

// The same conversion for one slot value read on its own.
Result<Slot, std::string> read_slot(const json& value) {
  try {
    return read_slot_value(value);
  } catch (const ReadError& e) {
    return make_err(e.message);
  }
}

}  // namespace fenra
