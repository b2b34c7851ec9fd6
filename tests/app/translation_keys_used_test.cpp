// Every translation key written literally in the application's sources must be in the table,
// or the page would show the bare key.

#include <gtest/gtest.h>
#include <talvio/app_translation_entries.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(AppTranslationKeys, EveryKeyUsedInTheSourcesHasAnEnglishText) {
  std::set<std::string> english;
  for (const auto& e : talvio::app_translation_rows().entries()) {
    if (e.locale == "en") english.emplace(e.key);
  }
  // tr("family.name"...), translate("family.name"), try_translate(locale, "family.name")
  const std::regex call(
      R"re(\b(?:tr|translate|try_translate)\s*\(\s*(?:[A-Za-z_][\w:.]*\s*,\s*)?"([a-z_]+\.[a-z_]+)")re");
  std::size_t files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(TALVIO_SOURCE_DIR "/src")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    ++files;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
      EXPECT_TRUE(english.contains((*it)[1].str()))
          << entry.path().string() << ": key \"" << (*it)[1].str() << "\" is not in the table";
    }
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
