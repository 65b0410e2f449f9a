// The engine's include graph runs one way: the C entry points over the
// driver, the driver over the derives and the attributes, those over the
// list of derives and the attribute machinery, both over the syntax, and all
// over the C header. The test reads the `#include "..."` lines of every file
// under engine/src, which files call the reader of helper attributes, and
// the includes of the unity unit that build.rs compiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layer a file of engine/src (or the C header) belongs to. Each derive
// is a layer of its own, so that no derive includes another: every folder
// but the syntax, the attribute machinery and the codec holds one.
std::string layer_of(const std::string& path) {
  if (path == "norvane_macros.h") return "c-header";
  if (path == "bridge/abi.cpp") return "entry";
  if (path.starts_with("bridge/")) return "codec";
  if (path == "driver.hpp" || path == "driver.cpp") return "driver";
  if (path == "derives.hpp" || path == "derives.def" || path == "attributes.def") {
    return "derive-list";
  }
  // The attributes' checks, a layer of their own beside the derives.
  if (path.starts_with("debug_handler/")) return "attribute:debug_handler/";
  if (path.starts_with("attr_parsing/")) return "attributes";
  if (path.starts_with("syntax/")) return "syntax";
  if (const auto slash = path.find('/'); slash != std::string::npos) {
    return "derive:" + path.substr(0, slash + 1);
  }
  return "unknown";
}

bool may_include(const std::string& from, const std::string& to) {
  if (from == to) return true;
  static const std::map<std::string, std::set<std::string>> below = {
      {"entry", {"driver", "derive-list", "codec", "syntax", "c-header"}},
      {"driver", {"derive-list", "attributes", "syntax", "c-header"}},  // and every derive
      {"derive-list", {"syntax", "c-header"}},
      {"attributes", {"syntax"}},
      {"codec", {"syntax", "c-header"}},
      {"syntax", {"c-header"}},
  };
  if (from == "driver" && (to.starts_with("derive:") || to.starts_with("attribute:"))) return true;
  if (from.starts_with("derive:") || from.starts_with("attribute:")) {
    return to == "derive-list" || to == "attributes" || to == "syntax";
  }
  const auto it = below.find(from);
  return it != below.end() && it->second.contains(to);
}

struct Edge {
  std::string from;
  std::string to;
};

// Every file of engine/src, by its path there, with its lines.
std::map<std::string, std::vector<std::string>> engine_sources() {
  const fs::path root = NVM_ENGINE_SRC_DIR;
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::vector<std::string>& lines = files[fs::relative(entry.path(), root).generic_string()];
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return files;
}

std::vector<Edge> engine_includes() {
  std::vector<Edge> edges;
  for (const auto& [from, lines] : engine_sources()) {
    for (const std::string& line : lines) {
      const std::string prefix = "#include \"";
      if (!line.starts_with(prefix)) continue;
      const auto end = line.find('"', prefix.size());
      edges.push_back({from, line.substr(prefix.size(), end - prefix.size())});
    }
  }
  return edges;
}

// Whether `line` names `word` as a whole word of code (not in a comment).
bool names(const std::string& line, const std::string& word) {
  const std::string code = line.substr(0, line.find("//"));
  for (auto at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
    const auto is_word = [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    const bool starts = at == 0 || !is_word(code[at - 1]);
    const bool ends = at + word.size() == code.size() || !is_word(code[at + word.size()]);
    if (starts && ends) return true;
  }
  return false;
}

TEST(IncludeGraph, RunsOneWayFromTheDriverDown) {
  const std::vector<Edge> edges = engine_includes();
  ASSERT_GT(edges.size(), 20U);
  // The rows of the table are read by the list of derives and by the
  // driver's dispatch table, which alone names the expanders.
  std::set<std::string> readers_of_the_rows;
  for (const Edge& e : edges) {
    const std::string from = layer_of(e.from);
    const std::string to = layer_of(e.to);
    EXPECT_NE(from, "unknown") << e.from;
    EXPECT_NE(to, "unknown") << e.from << " includes " << e.to;
    EXPECT_TRUE(may_include(from, to))
        << e.from << " (" << from << ") includes " << e.to << " (" << to << ")";
    if (e.to == "derives.def" || e.to == "attributes.def") readers_of_the_rows.insert(e.from);
  }
  EXPECT_EQ(readers_of_the_rows, (std::set<std::string>{"derives.hpp", "driver.cpp"}));
}

// Every unit parses the standard headers the engine includes, whichever
// source includes them: the engine takes only the light ones, and its own
// Text, Str, Array and List stand in for <string>, <string_view>, <array> and
// <vector>. A header that is not listed here is out, until it is weighed.
TEST(IncludeGraph, TheEngineIncludesOnlyLightStandardHeaders) {
  const std::set<std::string> light = {
      "<cassert>", "<cstddef>",     "<cstdint>", "<cstdlib>",   "<cstring>",  "<initializer_list>",
      "<new>",     "<type_traits>", "<utility>", "<pthread.h>", "<process.h>"};
  std::size_t read = 0;
  for (const auto& [file, lines] : engine_sources()) {
    for (const std::string& line : lines) {
      const std::string prefix = "#include <";
      if (!line.starts_with(prefix)) continue;
      const std::string header = line.substr(prefix.size() - 1, line.find('>') - prefix.size() + 2);
      EXPECT_TRUE(light.contains(header)) << file << " includes " << header;
      ++read;
    }
  }
  EXPECT_GT(read, 20U);
}

// A derive reads its helper attributes once, into its input: only a derive's
// input.cpp calls the attribute machinery's reader, whose own files define
// it, so that its checks and generators see the records alone.
TEST(IncludeGraph, OnlyADerivesInputReadsAttributes) {
  std::set<std::string> readers;
  for (const auto& [file, lines] : engine_sources()) {
    for (const std::string& line : lines) {
      if (names(line, "parse_attrs") || names(line, "read_attrs")) readers.insert(file);
    }
  }
  EXPECT_TRUE(readers.contains("attr_parsing/attr_parsing.hpp"));
  for (const std::string& file : readers) {
    const bool machinery = file.starts_with("attr_parsing/");
    const bool input = layer_of(file).starts_with("derive:") && file.ends_with("/input.cpp");
    EXPECT_TRUE(machinery || input) << file << " reads helper attributes";
  }
  // Every derive has its input, which does read them.
  std::set<std::string> derives;
  for (const auto& [file, lines] : engine_sources()) {
    if (layer_of(file).starts_with("derive:")) derives.insert(file.substr(0, file.find('/') + 1));
  }
  EXPECT_GE(derives.size(), 3U);
  for (const std::string& derive : derives) {
    EXPECT_TRUE(readers.contains(derive + "input.cpp")) << derive;
  }
}

// build.rs compiles engine/unity.cpp, the engine's one translation unit: it
// includes every source of engine/src, each once, in byte order, and
// nothing else; the attributes' checks (debug_handler/) inside the one
// block that the feature `debug-checks` enables, and nothing else there.
TEST(IncludeGraph, TheUnityUnitIncludesEverySourceInOrder) {
  const fs::path root = NVM_ENGINE_SRC_DIR;
  std::vector<std::string> sources;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".cpp") {
      sources.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(sources.begin(), sources.end());
  std::vector<std::string> included;
  bool checks = false;
  std::ifstream in(root.parent_path() / "unity.cpp");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.starts_with("//")) continue;
    if (line == "#if defined(NVM_DEBUG_CHECKS)" || line == "#endif") {
      EXPECT_EQ(checks, line == "#endif") << line;
      checks = line != "#endif";
      continue;
    }
    const std::string prefix = "#include \"";
    ASSERT_TRUE(line.starts_with(prefix) && line.ends_with("\"")) << line;
    included.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
    EXPECT_EQ(checks, included.back().starts_with("debug_handler/")) << line;
  }
  EXPECT_FALSE(checks) << "a block left open";
  ASSERT_GT(sources.size(), 20U);
  EXPECT_EQ(included, sources);
}

}  // namespace
