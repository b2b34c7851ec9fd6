#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "folder_graph.h"

namespace {

namespace fs = std::filesystem;
using structure::FolderGraph;
using structure::IncludeSite;

FolderGraph edges(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  FolderGraph g;
  for (auto [from, to] : pairs) {
    g[from][to] = IncludeSite{std::string(from) + "/f.cpp", std::string(to) + "/g.h"};
    g[to];
  }
  return g;
}

TEST(FolderCycles, FindsACycleOfAnyLengthAndNoneInALayeredGraph) {
  struct Case {
    const char* name;
    FolderGraph graph;
    std::optional<std::vector<std::string>> cycle;
  };
  const Case cases[] = {
      {"layers", edges({{"run", "input"}, {"input", "util"}, {"run", "util"}}), std::nullopt},
      {"diamond", edges({{"a", "b"}, {"a", "c"}, {"b", "d"}, {"c", "d"}}), std::nullopt},
      {"pair", edges({{"app", "ui"}, {"ui", "app"}}), std::vector<std::string>{"app", "ui", "app"}},
      {"five",
       edges({{"text", "draw"},
              {"draw", "layout"},
              {"layout", "widget"},
              {"widget", "theme"},
              {"theme", "text"},
              {"widget", "canvas"}}),
       std::vector<std::string>{"draw", "layout", "widget", "theme", "text", "draw"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(structure::find_cycle(c.graph), c.cycle) << c.name;
  }
}

// A folder of its own under the system's temporary folder, gone at the end of the test.
struct ScratchTree {
  fs::path root;
  ScratchTree() {
    std::string pattern = (fs::temp_directory_path() / "folder-cycles-XXXXXX").string();
    root = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~ScratchTree() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(FolderCycles, APlantedCycleIsFoundAndNamedByTheIncludesThatMakeIt) {
  // The include that closes the cycle, in either form; a header that is not under the root
  // (the system's, the toolkit's public ones), in either form, makes no edge.
  for (const char* closing : {"#include \"ui/rows.h\"\n", "#include <ui/rows.h>\n"}) {
    SCOPED_TRACE(closing);
    ScratchTree scratch;
    ASSERT_FALSE(scratch.root.empty());
    const fs::path& root = scratch.root;
    write(root / "main.cpp", "#include \"app/state.h\"\n");
    write(root / "i18n.h", "#pragma once\n");
    write(root / "app/state.h",
          "#include \"i18n.h\"\n#include <vector>\n#include \"fenra/app.h\"\n"
          "#include <fenra/app.h>\n");
    // Beside the including file first, as the compiler looks: "rows.h" is ui/rows.h.
    write(root / "ui/view.cpp", "#include \"rows.h\"\n");
    write(root / "ui/rows.h", "#pragma once\n  #  include \"app/state.h\"\n");
    EXPECT_EQ(structure::find_cycle(structure::read_folder_graph(root)), std::nullopt);

    write(root / "app/update.cpp", closing);
    const auto graph = structure::read_folder_graph(root);
    const auto cycle = structure::find_cycle(graph);
    ASSERT_TRUE(cycle.has_value());
    EXPECT_EQ(structure::describe_cycle(graph, *cycle),
              "app -> ui (app/update.cpp includes ui/rows.h) -> app (ui/rows.h includes "
              "app/state.h)");
  }
}

// A folder uses only the folders below it: the toolkit's and the application's top-level folders
// include one another in one direction only.
TEST(FolderCycles, TheToolkitAndTheApplicationFoldersFormNoCycle) {
  for (const char* tree : {"toolkit/src", "src"}) {
    const auto graph = structure::read_folder_graph(fs::path(TALVIO_SOURCE_DIR) / tree);
    ASSERT_GT(graph.size(), 3u) << tree;
    const auto cycle = structure::find_cycle(graph);
    EXPECT_FALSE(cycle) << tree << ": "
                        << structure::describe_cycle(graph,
                                                     cycle.value_or(std::vector<std::string>{}));
  }
}

}  // namespace
