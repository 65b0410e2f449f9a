// Golden expansions: every `NAME.rs` under tests/golden is run through
// norvane-expand and its output (standard output and error, then the exit
// status) must equal `NAME.out`. Run with NVM_GOLDEN_AUTOUPDATE=1 to rewrite
// the expectations after an intended change, and review the diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command, int& status) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "cannot run: " + command;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  const int raw = pclose(pipe.release());
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<fs::path> cases() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(NVM_GOLDEN_DIR)) {
    if (e.path().extension() == ".rs") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Golden, ExpansionsMatchTheirExpectedOutput) {
  const bool update = std::getenv("NVM_GOLDEN_AUTOUPDATE") != nullptr;
  const auto all = cases();
  ASSERT_FALSE(all.empty());
  for (const fs::path& rs : all) {
    int status = 0;
    std::string actual = run("cd '" + rs.parent_path().string() + "' && '" + NVM_EXPAND_TOOL +
                                 "' '" + rs.filename().string() + "' 2>&1",
                             status);
    actual += "[exit " + std::to_string(status) + "]\n";
    fs::path out = rs;
    out.replace_extension(".out");
    if (update) {
      std::ofstream(out, std::ios::binary) << actual;
      continue;
    }
    EXPECT_EQ(read_file(out), actual) << rs.filename() << " (NVM_GOLDEN_AUTOUPDATE=1 rewrites it)";
  }
}

TEST(Expander, ExitsWithTwoWhenItCannotReadOrWrite) {
  struct Case {
    std::string args;  // after the tool's name, as the shell reads them
    int status;
    const char* output;  // the start of what it prints
  };
  const std::string golden = std::string("'") + NVM_GOLDEN_DIR + "/from_ref.rs'";
  const Case cases[] = {
      {"--help 2>/dev/null", 0, "usage: norvane-expand [FILE]"},
      {"a b 2>&1 >/dev/null", 2, "usage: norvane-expand [FILE]"},
      {"'" NVM_GOLDEN_DIR "' 2>&1", 2,
       NVM_GOLDEN_DIR ": error: cannot read the file: Is a directory"},
      {"/nonexistent.rs 2>&1", 2, "/nonexistent.rs: error: cannot read the file: No such file"},
      {golden + " 2>&1 >/dev/full", 2, "norvane-expand: error: cannot write the output"},
      {"- </dev/null 2>&1", 0, ""},
  };
  for (const Case& c : cases) {
    int status = 0;
    const std::string out = run(std::string("'") + NVM_EXPAND_TOOL + "' " + c.args, status);
    EXPECT_EQ(status, c.status) << c.args << "\n" << out;
    EXPECT_TRUE(out.starts_with(c.output)) << c.args << "\n" << out;
  }
}

}  // namespace
