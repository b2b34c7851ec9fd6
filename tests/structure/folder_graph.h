#pragma once
// The include graph of a source tree folded onto its top-level folders, and the search for a
// cycle among them: a folder may use only the folders below it, so any cycle is a fault.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace structure {

// One include that makes a folder use another: the including file and the header it names,
// both relative to the tree's root.
struct IncludeSite {
  std::string file;
  std::string header;
};

// Every top-level folder to the folders it includes from, with the first include that does it.
// A file that stands at the root of the tree is a node of its own, named by its path without
// the extension (a header and its source are one node).
using FolderGraph = std::map<std::string, std::map<std::string, IncludeSite>>;

// The unit of the graph that a file belongs to (its top-level folder, or its own node).
std::string node_of(const std::string& relative_path);

// Reads every .h and .cpp under `root` and resolves each include as the compiler does with
// `root` on the include path: a quoted one beside the including file first, then from the root;
// one in angle brackets from the root. Includes that resolve to nothing under the root (the
// system's and other libraries' headers, the toolkit's public headers) are not part of the graph.
FolderGraph read_folder_graph(const std::filesystem::path& root);

// A cycle among the nodes, as the nodes in order with the first node repeated at the end, or
// none when the graph has no cycle.
std::optional<std::vector<std::string>> find_cycle(const FolderGraph& graph);

// "a -> b (a/x.cpp includes b/y.h) -> a (b/y.h includes a/z.h)".
std::string describe_cycle(const FolderGraph& graph, const std::vector<std::string>& cycle);

}  // namespace structure
