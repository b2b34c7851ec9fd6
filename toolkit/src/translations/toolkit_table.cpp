/*
 * Compiles the toolkit's own word list into a packed table and serves it. The 161 hand-written
 * entries, seven locales of 23 keys each, are only compile-time input: pack_translations turns
 * them into one character array plus offset rows, and a first counting pass sizes that array. At
 * run time the table is a TranslationTable over those rows, created on first use through a
 * function-local LazyTranslationTable. toolkit_translation_rows reads the rows without creating
 * it, and toolkit_translations_built reports whether it exists.
 */
#include "translations/pack.h"
#include "translations/toolkit_table.h"

#include <array>

namespace fenra {

namespace {

// Filled locale by locale, each locale's keys in sorted order. Only read while compiling: the
// program holds the packed form below, which needs no relocation at load.
constexpr std::array<TranslationEntry, 161> kEntries = {{
    {"de", "context_menu.copy", "Kopieren"},
    {"de", "context_menu.cut", "Ausschneiden"},
    {"de", "context_menu.delete", "Löschen"},
    {"de", "context_menu.paste", "Einfügen"},
    {"de", "date_picker.dow_short_0", "S"},
    {"de", "date_picker.dow_short_1", "M"},
    {"de", "date_picker.dow_short_2", "D"},
    {"de", "date_picker.dow_short_3", "M"},
    {"de", "date_picker.dow_short_4", "D"},
    {"de", "date_picker.dow_short_5", "F"},
    {"de", "date_picker.dow_short_6", "S"},
    {"de", "date_picker.month_1", "Januar"},
    {"de", "date_picker.month_10", "Oktober"},
    {"de", "date_picker.month_11", "November"},
    {"de", "date_picker.month_12", "Dezember"},
    {"de", "date_picker.month_2", "Februar"},
    {"de", "date_picker.month_3", "März"},
    {"de", "date_picker.month_4", "April"},
    {"de", "date_picker.month_5", "Mai"},
    {"de", "date_picker.month_6", "Juni"},
    {"de", "date_picker.month_7", "Juli"},
    {"de", "date_picker.month_8", "August"},
    {"de", "date_picker.month_9", "September"},
    {"en", "context_menu.copy", "Copy"},
    {"en", "context_menu.cut", "Cut"},
    {"en", "context_menu.delete", "Delete"},
    {"en", "context_menu.paste", "Paste"},
    {"en", "date_picker.dow_short_0", "S"},
    {"en", "date_picker.dow_short_1", "M"},
    {"en", "date_picker.dow_short_2", "T"},
    {"en", "date_picker.dow_short_3", "W"},
    {"en", "date_picker.dow_short_4", "T"},
    {"en", "date_picker.dow_short_5", "F"},
    {"en", "date_picker.dow_short_6", "S"},
    {"en", "date_picker.month_1", "January"},
    {"en", "date_picker.month_10", "October"},
    {"en", "date_picker.month_11", "November"},
    {"en", "date_picker.month_12", "December"},
    {"en", "date_picker.month_2", "February"},
    {"en", "date_picker.month_3", "March"},
    {"en", "date_picker.month_4", "April"},
    {"en", "date_picker.month_5", "May"},
    {"en", "date_picker.month_6", "June"},
    {"en", "date_picker.month_7", "July"},
    {"en", "date_picker.month_8", "August"},
    {"en", "date_picker.month_9", "September"},
    {"es", "context_menu.copy", "Copiar"},
    {"es", "context_menu.cut", "Cortar"},
    {"es", "context_menu.delete", "Borrar"},
    {"es", "context_menu.paste", "Pegar"},
    {"es", "date_picker.dow_short_0", "D"},
    {"es", "date_picker.dow_short_1", "L"},
    {"es", "date_picker.dow_short_2", "M"},
    {"es", "date_picker.dow_short_3", "X"},
    {"es", "date_picker.dow_short_4", "J"},
    {"es", "date_picker.dow_short_5", "V"},
    {"es", "date_picker.dow_short_6", "S"},
    {"es", "date_picker.month_1", "Enero"},
    {"es", "date_picker.month_10", "Octubre"},
    {"es", "date_picker.month_11", "Noviembre"},
    {"es", "date_picker.month_12", "Diciembre"},
    {"es", "date_picker.month_2", "Febrero"},
    {"es", "date_picker.month_3", "Marzo"},
    {"es", "date_picker.month_4", "Abril"},
    {"es", "date_picker.month_5", "Mayo"},
    {"es", "date_picker.month_6", "Junio"},
    {"es", "date_picker.month_7", "Julio"},
    {"es", "date_picker.month_8", "Agosto"},
    {"es", "date_picker.month_9", "Septiembre"},
    {"fr", "context_menu.copy", "Copier"},
    {"fr", "context_menu.cut", "Couper"},
    {"fr", "context_menu.delete", "Supprimer"},
    {"fr", "context_menu.paste", "Coller"},
    {"fr", "date_picker.dow_short_0", "D"},
    {"fr", "date_picker.dow_short_1", "L"},
    {"fr", "date_picker.dow_short_2", "M"},
    {"fr", "date_picker.dow_short_3", "M"},
    {"fr", "date_picker.dow_short_4", "J"},
    {"fr", "date_picker.dow_short_5", "V"},
    {"fr", "date_picker.dow_short_6", "S"},
    {"fr", "date_picker.month_1", "Janvier"},
    {"fr", "date_picker.month_10", "Octobre"},
    {"fr", "date_picker.month_11", "Novembre"},
    {"fr", "date_picker.month_12", "Décembre"},
    {"fr", "date_picker.month_2", "Février"},
    {"fr", "date_picker.month_3", "Mars"},
    {"fr", "date_picker.month_4", "Avril"},
    {"fr", "date_picker.month_5", "Mai"},
    {"fr", "date_picker.month_6", "Juin"},
    {"fr", "date_picker.month_7", "Juillet"},
    {"fr", "date_picker.month_8", "Août"},
    {"fr", "date_picker.month_9", "Septembre"},
    {"it", "context_menu.copy", "Copia"},
    {"it", "context_menu.cut", "Taglia"},
    {"it", "context_menu.delete", "Elimina"},
    {"it", "context_menu.paste", "Incolla"},
    {"it", "date_picker.dow_short_0", "D"},
    {"it", "date_picker.dow_short_1", "L"},
    {"it", "date_picker.dow_short_2", "M"},
    {"it", "date_picker.dow_short_3", "M"},
    {"it", "date_picker.dow_short_4", "G"},
    {"it", "date_picker.dow_short_5", "V"},
    {"it", "date_picker.dow_short_6", "S"},
    {"it", "date_picker.month_1", "Gennaio"},
    {"it", "date_picker.month_10", "Ottobre"},
    {"it", "date_picker.month_11", "Novembre"},
    {"it", "date_picker.month_12", "Dicembre"},
    {"it", "date_picker.month_2", "Febbraio"},
    {"it", "date_picker.month_3", "Marzo"},
    {"it", "date_picker.month_4", "Aprile"},
    {"it", "date_picker.month_5", "Maggio"},
    {"it", "date_picker.month_6", "Giugno"},
    {"it", "date_picker.month_7", "Luglio"},
    {"it", "date_picker.month_8", "Agosto"},
    {"it", "date_picker.month_9", "Settembre"},
    {"pt", "context_menu.copy", "Copiar"},
    {"pt", "context_menu.cut", "Cortar"},
    {"pt", "context_menu.delete", "Eliminar"},
    {"pt", "context_menu.paste", "Colar"},
    {"pt", "date_picker.dow_short_0", "D"},
    {"pt", "date_picker.dow_short_1", "S"},
    {"pt", "date_picker.dow_short_2", "T"},
    {"pt", "date_picker.dow_short_3", "Q"},
    {"pt", "date_picker.dow_short_4", "Q"},
    {"pt", "date_picker.dow_short_5", "S"},
    {"pt", "date_picker.dow_short_6", "S"},
    {"pt", "date_picker.month_1", "Janeiro"},
    {"pt", "date_picker.month_10", "Outubro"},
    {"pt", "date_picker.month_11", "Novembro"},
    {"pt", "date_picker.month_12", "Dezembro"},
    {"pt", "date_picker.month_2", "Fevereiro"},
    {"pt", "date_picker.month_3", "Março"},
    {"pt", "date_picker.month_4", "Abril"},
    {"pt", "date_picker.month_5", "Maio"},
    {"pt", "date_picker.month_6", "Junho"},
    {"pt", "date_picker.month_7", "Julho"},
    {"pt", "date_picker.month_8", "Agosto"},
    {"pt", "date_picker.month_9", "Setembro"},
    {"pt_BR", "context_menu.copy", "Copiar"},
    {"pt_BR", "context_menu.cut", "Recortar"},
    {"pt_BR", "context_menu.delete", "Excluir"},
    {"pt_BR", "context_menu.paste", "Colar"},
    {"pt_BR", "date_picker.dow_short_0", "D"},
    {"pt_BR", "date_picker.dow_short_1", "S"},
    {"pt_BR", "date_picker.dow_short_2", "T"},
    {"pt_BR", "date_picker.dow_short_3", "Q"},
    {"pt_BR", "date_picker.dow_short_4", "Q"},
    {"pt_BR", "date_picker.dow_short_5", "S"},
    {"pt_BR", "date_picker.dow_short_6", "S"},
    {"pt_BR", "date_picker.month_1", "Janeiro"},
    {"pt_BR", "date_picker.month_10", "Outubro"},
    {"pt_BR", "date_picker.month_11", "Novembro"},
    {"pt_BR", "date_picker.month_12", "Dezembro"},
    {"pt_BR", "date_picker.month_2", "Fevereiro"},
    {"pt_BR", "date_picker.month_3", "Março"},
    {"pt_BR", "date_picker.month_4", "Abril"},
    {"pt_BR", "date_picker.month_5", "Maio"},
    {"pt_BR", "date_picker.month_6", "Junho"},
    {"pt_BR", "date_picker.month_7", "Julho"},
    {"pt_BR", "date_picker.month_8", "Agosto"},
    {"pt_BR", "date_picker.month_9", "Setembro"},
}};

// The layout runs in two passes: packed_translation_chars runs it with no storage and only counts
// characters, which gives the array size as a template argument, and then pack_translations writes
// into exactly that size. Each locale code is stored once for its run of rows. Row 0 has locale
// "de" at offset 0, length 2, key "context_menu.copy" at 2, length 17, and text "Kopieren" at 19,
// length 8. Row 1 points back to offset 0 for its locale and has its key at 27. Lengths count
// bytes, not characters.
constexpr auto kPacked =
    pack_translations<kEntries.size(), packed_translation_chars(kEntries)>(kEntries);
// The binary search in packed_lookup needs locale, then key order compared as text, so month_10 to
// month_12 sort before month_2 and pt before pt_BR. When sorted() is false, compilation stops
// here.
static_assert(kPacked.view().sorted(), "keep the rows in locale, then key order");

// kPacked has static storage, so the view it gives stays valid for the whole run, and the table's
// map starts empty.
TranslationTable build_toolkit_table() {
  // Each lookup then binary-searches the 161 rows; for example, ("fr", "date_picker.month_8") is
  // settled in at most eight halvings.
  return TranslationTable::over_packed(kPacked.view());
}

// The function-local static is initialized once, thread-safely, on the first call, but the
// LazyTranslationTable it holds still defers build_toolkit_table until get is called.
LazyTranslationTable& store() {
  static LazyTranslationTable table(&build_toolkit_table);
  return table;
}

}  // namespace

// Reads kPacked directly and never builds the table, so it leaves toolkit_translations_built
// unchanged.
PackedTranslations toolkit_translation_rows() {
  return kPacked.view();
}

// The first call from any thread builds the table, and later calls return the same object, which
// is never freed, so references and string views taken from it stay valid.
const TranslationTable& toolkit_translations() {
  return store().get();
}
// True once some call to toolkit_translations has published the table; asking does not build it.
bool toolkit_translations_built() {
  return store().built();
}

// Builds the table if needed, then leaves the order of fallbacks to try_translate.
std::optional<std::string_view> toolkit_translate(std::string_view key) {
  return try_translate(toolkit_translations(), key);
}

}  // namespace fenra
