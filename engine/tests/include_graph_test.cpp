// The engine's include graph runs one way: the C entry points over the
// driver, the driver over the derives, the derives over the attribute
// machinery, that over the syntax, and all over the C header. The test reads
// the `#include "..."` lines of every file under engine/src.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layer a file of engine/src (or the C header) belongs to. Each derive
// is a layer of its own, so that no derive includes another.
std::string layer_of(const std::string& path) {
  if (path == "norvane_macros.h") return "c-header";
  if (path == "bridge/abi.cpp") return "entry";
  if (path.starts_with("bridge/")) return "codec";
  if (path == "driver.hpp" || path == "driver.cpp" || path == "derives.hpp") return "driver";
  for (const char* derive : {"debug_handler/", "from_ref/", "from_request/", "typed_path/"}) {
    if (path.starts_with(derive)) return "derive:" + std::string(derive);
  }
  if (path.starts_with("attr_parsing/")) return "attributes";
  if (path.starts_with("syntax/")) return "syntax";
  return "unknown";
}

bool may_include(const std::string& from, const std::string& to) {
  if (from == to) return true;
  static const std::map<std::string, std::set<std::string>> below = {
      {"entry", {"driver", "codec", "syntax", "c-header"}},
      {"driver", {"attributes", "syntax", "c-header"}},  // and every derive
      {"attributes", {"syntax"}},
      {"codec", {"syntax", "c-header"}},
      {"syntax", {"c-header"}},
  };
  if (from == "driver" && to.starts_with("derive:")) return true;
  if (from.starts_with("derive:")) return to == "attributes" || to == "syntax";
  const auto it = below.find(from);
  return it != below.end() && it->second.contains(to);
}

struct Edge {
  std::string from;
  std::string to;
};

std::vector<Edge> engine_includes() {
  const fs::path root = NVM_ENGINE_SRC_DIR;
  std::vector<Edge> edges;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string from = fs::relative(entry.path(), root).generic_string();
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      const std::string prefix = "#include \"";
      if (!line.starts_with(prefix)) continue;
      const auto end = line.find('"', prefix.size());
      edges.push_back({from, line.substr(prefix.size(), end - prefix.size())});
    }
  }
  return edges;
}

TEST(IncludeGraph, RunsOneWayFromTheDriverDown) {
  const std::vector<Edge> edges = engine_includes();
  ASSERT_GT(edges.size(), 20U);
  std::set<std::string> includers_of_the_table;
  for (const Edge& e : edges) {
    const std::string from = layer_of(e.from);
    const std::string to = layer_of(e.to);
    EXPECT_NE(from, "unknown") << e.from;
    EXPECT_NE(to, "unknown") << e.from << " includes " << e.to;
    EXPECT_TRUE(may_include(from, to))
        << e.from << " (" << from << ") includes " << e.to << " (" << to << ")";
    if (e.to == "derives.hpp") includers_of_the_table.insert(e.from);
  }
  EXPECT_EQ(includers_of_the_table, std::set<std::string>{"driver.cpp"});
}

}  // namespace
