/*
 * Folds a source tree's includes onto its top-level folders and searches the result for a cycle.
 * read_folder_graph scans every header and source in sorted order and records, for each pair of
 * nodes, the first include that links them; find_cycle walks that map depth-first with three
 * marks; describe_cycle then names each step by the IncludeSite stored for its edge.
 */
#include "folder_graph.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

namespace structure {

namespace fs = std::filesystem;

// "ui/rows.h" gives "ui"; "main.cpp" at the root gives "main".
std::string node_of(const std::string& relative_path) {
  const auto slash = relative_path.find('/');
  if (slash != std::string::npos) return relative_path.substr(0, slash);
  return fs::path(relative_path).replace_extension().string();
}

FolderGraph read_folder_graph(const fs::path& root) {
  // Both forms: a quoted include and one in angle brackets ("x.h" or <x.h>).
  static const std::regex include_line(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
  FolderGraph graph;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext == ".h" || ext == ".cpp") files.push_back(entry.path());
  }
  // A fixed order, so that the include named for an edge is the same on every machine.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const std::string file = fs::relative(path, root).generic_string();
    const std::string from = node_of(file);
    // A file with no includes still makes its node appear.
    graph[from];
    std::ifstream in(path);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include_line)) continue;
      const bool quoted = m[1].matched;
      const std::string named = quoted ? m[1].str() : m[2].str();
      // The compiler looks beside the including file only for a quoted include; one in angle
      // brackets comes from the include path, where the root stands.
      std::vector<fs::path> bases;
      if (quoted) bases.push_back(path.parent_path());
      bases.push_back(root);
      std::optional<fs::path> found;
      for (const auto& base : bases) {
        if (fs::is_regular_file(base / named)) {
          // Canonical form folds "..", so a quoted "../app/state.h" from ui/ still lands on the
          // app node.
          found = fs::weakly_canonical(base / named);
          break;
        }
      }
      if (!found) continue;
      // Both sides are canonical, so the relative path is taken between paths of the same form.
      const std::string header = fs::relative(*found, fs::weakly_canonical(root)).generic_string();
      const std::string to = node_of(header);
      // try_emplace keeps the first include met in sorted file order; includes within one node
      // make no edge.
      if (to != from) graph[from].try_emplace(to, IncludeSite{file, header});
    }
  }
  return graph;
}

// Depth-first search: a node is OnPath while its descendants are visited and Done after, so
// meeting an OnPath node means a back edge and so a cycle.
std::optional<std::vector<std::string>> find_cycle(const FolderGraph& graph) {
  enum class Mark { Unseen, OnPath, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::optional<std::vector<std::string>> cycle;
  std::function<bool(const std::string&)> visit = [&](const std::string& node) {
    marks[node] = Mark::OnPath;
    path.push_back(node);
    if (auto it = graph.find(node); it != graph.end()) {
      for (const auto& [next, site] : it->second) {
        const Mark mark = marks.count(next) ? marks[next] : Mark::Unseen;
        if (mark == Mark::OnPath) {
          // The cycle runs from the repeated node's place on the path to the end, then repeats it:
          // from app to ui and back gives app, ui, app.
          auto start = std::find(path.begin(), path.end(), next);
          cycle.emplace(start, path.end());
          cycle->push_back(next);
          return true;
        }
        // A Done node is skipped: no cycle passes through it.
        if (mark == Mark::Unseen && visit(next)) return true;
      }
    }
    path.pop_back();
    marks[node] = Mark::Done;
    return false;
  };
  // Roots are tried in name order, so the same graph always gives the same cycle.
  for (const auto& [node, edges] : graph)
    if (!marks.count(node) && visit(node)) return cycle;
  return std::nullopt;
}

// at() throws when two neighbouring nodes have no edge; an empty cycle gives an empty string.
std::string describe_cycle(const FolderGraph& graph, const std::vector<std::string>& cycle) {
  std::string out = cycle.empty() ? "" : cycle.front();
  for (std::size_t i = 1; i < cycle.size(); ++i) {
    const auto& site = graph.at(cycle[i - 1]).at(cycle[i]);
    out += " -> " + cycle[i] + " (" + site.file + " includes " + site.header + ")";
  }
  return out;
}

}  // namespace structure
