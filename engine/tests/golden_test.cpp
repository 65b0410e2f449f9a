// Golden expansions: every `NAME.rs` under tests/golden is run through
// norvane-expand and its output (standard output and error, then the exit
// status) must equal `NAME.out`, but for the errors that `NAME.rs` expects
// inline; a first line `// args: ARGS` gives the expander ARGS before the
// file. Run with NVM_GOLDEN_AUTOUPDATE=1 to rewrite the `.out` files after an
// intended change, and review the diff.
//
// An error is expected with a comment line under the line it is reported on,
// as in tests/compile_fail:
//
//         #[from_ref(ignore)]
//     //~            ^ expected `skip`
//
// The caret sits under the column the expander reports (`FILE:LINE:COL`),
// where the error's first token starts; the rest of the line is the message
// exactly. The annotated line is the nearest line above that is not an
// annotation itself, so annotations stack. In a case with annotations, each
// error the expander reports for the case's file must be one of them and each
// of them must be reported; those lines are left out of the comparison with
// `NAME.out`.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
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

// Hands the command to the shell through popen, so quoting, redirections and PATH= prefixes in it
// take effect. Only standard output reaches the pipe; a caller who wants standard error too writes
// 2>&1.
std::string run(const std::string& command, int& status) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "cannot run: " + command;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  // The explicit close yields the wait status. release() empties the owner first, so its deleter
  // doesn't close the same stream again.
  const int raw = pclose(pipe.release());
  // The exit code has to be unpacked from the wait status; -1 stands for a command that ended
  // without exiting, such as by a signal.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An error as expected or as reported.
struct Located {
  std::size_t line;
  std::size_t column;
  std::string message;

  friend auto operator<=>(const Located&, const Located&) = default;
};

std::string describe(const Located& e) {
  return std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.message;
}

// The errors a case expects, or the first malformed annotation in `problem`.
std::vector<Located> annotations(const std::string& text, std::string& problem) {
  std::vector<Located> expected;
  std::size_t number = 0;
  std::size_t target = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const std::size_t marker = line.find_first_not_of(' ');
    if (marker == std::string::npos || line.compare(marker, 3, "//~") != 0) {
      target = number;
      continue;
    }
    const std::size_t caret = line.find_first_not_of(' ', marker + 3);
    const bool one_caret = caret != std::string::npos && line[caret] == '^' &&
                           line.compare(caret + 1, 1, " ") == 0 && caret + 2 < line.size();
    if (target == 0 || !one_caret) {
      problem = "line " + std::to_string(number) + ": expected `//~ ^ message` under a line";
      return {};
    }
    expected.push_back({target, caret + 1, line.substr(caret + 2)});
  }
  return expected;
}

// Takes the lines `FILE:LINE:COL: error: MESSAGE` about `file` out of
// `output` and returns them.
std::vector<Located> take_errors(std::string& output, const std::string& file) {
  std::vector<Located> errors;
  std::string rest;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = file + ":";
    const std::size_t tag = line.find(": error: ");
    std::size_t at = prefix.size();
    std::size_t line_number = 0;
    std::size_t column = 0;
    const auto number = [&](std::size_t& out) {
      const std::size_t end = line.find(':', at);
      if (end == std::string::npos || end == at || end > tag) return false;
      for (std::size_t i = at; i < end; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
      }
      out = std::stoul(line.substr(at, end - at));
      at = end + 1;
      return true;
    };
    if (line.starts_with(prefix) && tag != std::string::npos && number(line_number) &&
        number(column) && at == tag + 1) {
      errors.push_back({line_number, column, line.substr(tag + 9)});
    } else {
      rest += line + "\n";
    }
  }
  output = rest;
  return errors;
}

std::vector<fs::path> cases() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(NVM_GOLDEN_DIR)) {
    if (e.path().extension() == ".rs") out.push_back(e.path());
  }
  // Directory iteration has no specified order, so sorting keeps runs and their failure messages
  // in the same order.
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
    std::string problem;
    std::vector<Located> expected = annotations(text, problem);
    EXPECT_TRUE(problem.empty()) << rs.filename() << ": " << problem;
    if (!expected.empty()) {
      std::vector<Located> reported = take_errors(actual, rs.filename().string());
      std::ranges::sort(expected);
      std::ranges::sort(reported);
      std::string differences;
      for (const Located& e : expected) {
        if (!std::ranges::binary_search(reported, e))
          differences += "  expected:  " + describe(e) + "\n";
      }
      for (const Located& e : reported) {
        if (!std::ranges::binary_search(expected, e))
          differences += "  reported:  " + describe(e) + "\n";
      }
      EXPECT_TRUE(differences.empty() && expected.size() == reported.size())
          << rs.filename() << ": the errors are not the annotated ones\n"
          << differences;
    }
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
  // The process id keeps concurrent test runs apart, and the name keeps the fakes of one run
  // apart.
  const fs::path dir =
      fs::temp_directory_path() / ("norvane-expand-" + std::to_string(getpid()) + "-" + name);
  fs::create_directories(dir);
  std::ofstream(dir / "rustfmt") << "#!/bin/sh\n" << script << "\n";
  // A newly written file isn't executable, and the script must be to run as a command.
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
