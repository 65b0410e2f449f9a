// Golden expansions: every `NAME.rs` under tests/golden is run through
// norvane-expand and its output (standard output and error, then the exit
// status) must equal `NAME.out`; a first line `// args: ARGS` gives the
// expander ARGS before the file. Run with NVM_GOLDEN_AUTOUPDATE=1 to rewrite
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

#include <unistd.h>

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
    const std::string text = read_file(rs);
    std::string args;
    if (text.starts_with("// args: ")) args = text.substr(9, text.find('\n') - 9) + " ";
    std::string actual = run("cd '" + rs.parent_path().string() + "' && '" + NVM_EXPAND_TOOL +
                                 "' " + args + "'" + rs.filename().string() + "' 2>&1",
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

// A directory holding a stand-in `rustfmt` that runs `script`, for the
// expander's --format to find on PATH.
fs::path fake_rustfmt(const std::string& name, const std::string& script) {
  const fs::path dir =
      fs::temp_directory_path() / ("norvane-expand-" + std::to_string(getpid()) + "-" + name);
  fs::create_directories(dir);
  std::ofstream(dir / "rustfmt") << "#!/bin/sh\n" << script << "\n";
  fs::permissions(dir / "rustfmt", fs::perms::owner_all);
  return dir;
}

TEST(Expander, ExitStatusesAndMessagesAreTheDocumentedOnes) {
  struct Case {
    std::string args;  // after the tool's name, as the shell reads them
    int status;
    std::string output;  // the start of what it prints
  };
  const std::string dir = NVM_GOLDEN_DIR;
  const std::string golden = "'" + dir + "/from_ref.rs'";
  const std::string errors = "'" + dir + "/from_ref_errors.rs'";
  const std::string first_error =
      dir + "/from_ref_errors.rs:2:15: error: `#[derive(FromRef)]` doesn't support generics\n";
  const std::string usage = "usage: norvane-expand [--whole] [--format] [FILE]\n";
  const fs::path laying_out = fake_rustfmt("lays-out", "cat >/dev/null; echo laid out");
  const fs::path failing = fake_rustfmt("fails", "cat >/dev/null; exit 1");
  const std::string echo_path = "PATH='" + laying_out.string() + "':\"$PATH\" ";
  const std::string failing_path = "PATH='" + failing.string() + "':\"$PATH\" ";
  const Case cases[] = {
      {"--help 2>/dev/null", 0, usage},
      {"-h 2>/dev/null", 0, usage},
      {"--version 2>/dev/null", 0, std::string("norvane-expand ") + NVM_VERSION + "\n"},
      {"-V 2>/dev/null", 0, std::string("norvane-expand ") + NVM_VERSION + "\n"},
      {"a b 2>&1 >/dev/null", 2, "norvane-expand: error: one FILE at a time, not 2"},
      {"--frmat x.rs 2>&1 >/dev/null", 2,
       "norvane-expand: error: unknown option `--frmat`\n" + usage},
      {"-- --help 2>&1", 2, "--help: error: cannot read the file: No such file"},
      {"'" + dir + "' 2>&1", 2, dir + ": error: cannot read the file: Is a directory"},
      {"/nonexistent.rs 2>&1", 2, "/nonexistent.rs: error: cannot read the file: No such file"},
      {golden + " 2>&1 >/dev/full", 2, "norvane-expand: error: cannot write the output"},
      {"- </dev/null 2>&1", 0, "norvane-expand: no derive found in <stdin>\n"},
      {"--whole - 2>&1 <<'EOF'\nstruct A; // as written\nEOF", 0,
       "struct A; // as written\nnorvane-expand: no derive found in <stdin>\n"},
      {golden + " 2>/dev/null", 0, "// #[derive(FromRef)] at "},
      {errors + " 2>&1 >/dev/null", 1, first_error},
      {"--format " + errors + " 2>&1 >/dev/null", 1, first_error},
      {"PATH=/nonexistent '" NVM_EXPAND_TOOL "' --format " + golden + " 2>&1 >/dev/null", 0,
       "norvane-expand: rustfmt is not on PATH; the code is printed unformatted\n"},
      {echo_path + "'" NVM_EXPAND_TOOL "' --format " + golden + " 2>/dev/null", 0, "laid out\n"},
      {failing_path + "'" NVM_EXPAND_TOOL "' --format " + golden + " 2>&1", 0,
       "norvane-expand: rustfmt could not format the code; it is printed unformatted\n"
       "// #[derive(FromRef)] at "},
  };
  // The help names every option.
  int help_status = 0;
  const std::string help = run("'" NVM_EXPAND_TOOL "' --help", help_status);
  for (const char* option :
       {"  --whole ", "  --format ", "  -h, --help ", "  -V, --version ", "  -- "})
    EXPECT_NE(help.find(option), std::string::npos) << option << " is not in\n" << help;
  for (const Case& c : cases) {
    int status = 0;
    // A case that sets PATH writes the whole command.
    const bool whole = c.args.starts_with("PATH=");
    const std::string out = run(whole ? c.args : "'" NVM_EXPAND_TOOL "' " + c.args, status);
    EXPECT_EQ(status, c.status) << c.args << "\n" << out;
    EXPECT_TRUE(out.starts_with(c.output)) << c.args << "\n" << out;
  }
  fs::remove_all(laying_out);
  fs::remove_all(failing);
}

}  // namespace
