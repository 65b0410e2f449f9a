// norvane-expand: shows what the derives write for a Rust source file.
//
//   norvane-expand [--whole] [--format] [FILE]   (standard input when FILE is absent or "-")
//
// Every struct, enum or union in the file, at any depth, whose #[derive(...)]
// names one of the derives is expanded; the generated code goes to standard
// output (with --whole, the whole file with each derive's code after its
// item), each error to standard error as FILE:LINE:COL: error: MESSAGE.
// `--help` prints the options and the exit statuses (help() below).
//
// `nvm_expand_main` is the program: the CMake build's `main`
// (norvane_expand_main.cpp) and the cargo package's (tools/norvane-expand)
// call it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "driver.hpp"
#include "tools/items.hpp"
#include "tools/lexer.hpp"
#include "tools/norvane_expand.hpp"
#include "tools/print.hpp"
#include "tools/rendered_errors.hpp"
#include "tools/whole_file.hpp"

namespace {

using norvane::syntax::Delimiter;
using norvane::syntax::SpanId;
using norvane::syntax::Token;
using norvane::syntax::TokenKind;
using norvane::syntax::TokenRange;
using norvane::syntax::TokenStream;
using norvane::tools::LexedSource;

struct Outcome {
  bool derive_error = false;
  bool any_derive = false;
};

std::string location(const LexedSource& src, std::string_view file, SpanId span, SpanId call_site) {
  const auto loc = src.location(span == norvane::syntax::kCallSite ? call_site : span);
  return std::string(file) + ":" + std::to_string(loc.line) + ":" + std::to_string(loc.column);
}

// Reports every compile-error rendering in a derive's output; the code
// printed so far goes out first, so that an error follows its derive.
bool report_rendered_errors(const TokenStream& out, const LexedSource& src, std::string_view file,
                            SpanId call_site, std::ostream& code) {
  const std::vector<norvane::syntax::Error> errors =
      norvane::tools::rendered_errors(norvane::syntax::range_of(out));
  code.flush();
  for (const auto& e : errors)
    std::cerr << location(src, file, e.first, call_site) << ": error: " << e.message << "\n";
  return !errors.empty();
}

// The generated code, one top-level item (up to its closing brace) a line.
void print_items(const TokenStream& out, std::ostream& code) {
  const Token* begin = out.data();
  const Token* end = begin + out.size();
  const Token* line = begin;
  for (const Token* t = begin; t < end; ++t) {
    if (t->kind != TokenKind::Open) continue;
    t += t->link;
    if (t->delim == Delimiter::Brace) {
      code << norvane::tools::to_string(TokenRange{line, t + 1}) << "\n";
      line = t + 1;
    }
  }
  if (line != end || out.empty()) code << norvane::tools::to_string(TokenRange{line, end}) << "\n";
}

enum class Mode : bool {
  Items,  // the generated code alone
  Whole,  // the whole file, the generated code in place
};

// Runs the derives of every item of the file. The items' code goes to
// `code` as it comes, each derive's after a comment naming it, before its
// errors; with `Mode::Whole`, only items outside macro bodies are expanded
// (the others are the compiler's to expand), a failed derive's rendering
// takes the place of its code, and the whole file goes to `code` at the end.
Outcome process_file(const LexedSource& src, std::string_view file, Mode mode, std::ostream& code) {
  Outcome outcome;
  const std::vector<norvane::tools::FoundItem> items = norvane::tools::find_items(
      src.tokens, mode == Mode::Whole ? norvane::tools::MacroBodies::Skip
                                      : norvane::tools::MacroBodies::Search);
  std::vector<norvane::tools::ItemCode> whole;
  // In the whole file, the items' code is gathered, and errors wait for it.
  std::ostringstream gathered;
  std::ostream& out = mode == Mode::Whole ? gathered : code;
  for (const norvane::tools::FoundItem& item : items) {
    if (item.derives.empty()) continue;
    outcome.any_derive = true;
    for (const norvane::tools::DeriveRequest& r : item.derives) {
      const norvane::Expansion e =
          norvane::run_derive(r.derive, norvane::syntax::range_of(item.input));
      const auto where = src.location(r.call_site);
      out << "// #[derive(" << norvane::derive_entry(r.derive).name << ")] at " << file << ":"
          << where.line << ":" << where.column << "\n";
      if (!e.internal_error.empty()) {
        out << "// internal error: " << e.internal_error << "\n";
        outcome.derive_error = true;
        continue;
      }
      if (!e.failed || mode == Mode::Whole) print_items(e.tokens, out);
      // A failed expansion is a rendered error; both count, whatever the
      // reader of renderings makes of the tokens.
      if (report_rendered_errors(e.tokens, src, file, r.call_site, out) || e.failed)
        outcome.derive_error = true;
    }
    if (mode == Mode::Whole) {
      whole.push_back({&item, gathered.str()});
      gathered.str({});
    }
  }
  if (mode == Mode::Whole) code << norvane::tools::whole_file(src, whole);
  return outcome;
}

#ifndef NVM_VERSION
#define NVM_VERSION "unknown"
#endif

constexpr std::string_view kName = "norvane-expand";
constexpr std::string_view kUsage = "usage: norvane-expand [--whole] [--format] [FILE]\n";

// The derives' names, by number.
std::string derive_names() {
  const auto& all = norvane::kDerives;
  std::string names;
  for (std::size_t i = 0; i < all.size(); ++i) {
    names += i == 0 ? "" : i + 1 == all.size() ? " or " : ", ";
    names += std::string_view(all[i].name);
  }
  return names;
}

std::string help() {
  return std::string(kUsage) +
         "\n"
         "Expands every struct, enum or union of FILE, at any depth, whose #[derive(...)]\n"
         "names " +
         derive_names() +
         ",\n"
         "and prints what the derives write: each derive's code after a comment naming it\n"
         "and its place, each error on standard error as FILE:LINE:COL: error: MESSAGE.\n"
         "Without FILE, or with \"-\", reads standard input. When nothing is to be expanded,\n"
         "says so on standard error.\n"
         "\n"
         "options:\n"
         "  --whole        print the whole file instead, as the compiler goes on with it:\n"
         "                 each derive's code (or its error) after its item, the derives\n"
         "                 and the attributes they read taken off the item; items inside\n"
         "                 macro invocations and definitions are left as written\n"
         "  --format       lay the code out with rustfmt, when rustfmt is on PATH (otherwise\n"
         "                 says so and prints it unformatted: one item a line)\n"
         "  -h, --help     print this help and exit\n"
         "  -V, --version  print the version and exit\n"
         "  --             the next argument is FILE, even if it begins with \"-\"\n"
         "\n"
         "exit status:\n"
         "  0  every derive expanded, or there was none\n"
         "  1  a derive reported an error\n"
         "  2  wrong usage; the input could not be read or lexed; the output could not be "
         "written\n";
}

// A usage error: what was wrong, and where to look.
int usage_error(const std::string& what) {
  std::cerr << kName << ": error: " << what << "\n" << kUsage << "Try `" << kName << " --help`.\n";
  return 2;
}

struct Options {
  bool format = false;
  Mode mode = Mode::Items;
  std::vector<std::string_view> files;
};

// The path of `name` in one of PATH's directories, or empty.
std::filesystem::path on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
#ifdef _WIN32
  constexpr char kSeparator = ';';
  const std::string file = std::string(name) + ".exe";
#else
  constexpr char kSeparator = ':';
  const std::string file(name);
#endif
  std::string_view dirs = path;
  while (!dirs.empty()) {
    const std::size_t end = std::min(dirs.find(kSeparator), dirs.size());
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(0, end)) / file;
    std::error_code ec;
    if (end > 0 && std::filesystem::is_regular_file(candidate, ec)) return candidate;
    dirs.remove_prefix(std::min(end + 1, dirs.size()));
  }
  return {};
}

#ifdef _WIN32
#define NVM_POPEN _popen
#define NVM_PCLOSE _pclose
#else
#define NVM_POPEN popen
#define NVM_PCLOSE pclose
#endif

// Writes `code` to standard output through rustfmt, or as it is when rustfmt
// is missing or refuses it (saying which on standard error). False when
// the output could not be written.
bool write_formatted(const std::string& code) {
  const std::filesystem::path rustfmt = on_path("rustfmt");
  if (rustfmt.empty()) {
    std::cerr << kName << ": rustfmt is not on PATH; the code is printed unformatted\n";
    std::cout << code;
    return static_cast<bool>(std::cout.flush());
  }
  if (!std::cout.flush()) return false;
  // rustfmt writes to this process's standard output; on failure it has
  // written nothing there, and the code follows unformatted.
  const std::string command = "\"" + rustfmt.string() + "\" --edition 2021 --emit stdout --quiet";
  std::FILE* pipe = NVM_POPEN(command.c_str(), "w");
  if (pipe != nullptr) {
    const bool written = std::fwrite(code.data(), 1, code.size(), pipe) == code.size();
    if (NVM_PCLOSE(pipe) == 0 && written) return true;
  }
  std::cerr << kName << ": rustfmt could not format the code; it is printed unformatted\n";
  std::cout << code;
  return static_cast<bool>(std::cout.flush());
}

// Appends the whole input to `text`; false when reading fails.
bool read_all(std::FILE* in, std::string& text) {
  char buf[65536];
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, in);
    text.append(buf, n);
    if (n < sizeof buf) return std::ferror(in) == 0;
  }
}

}  // namespace

extern "C" int nvm_expand_main(int argc, char** argv) {
#ifdef SIGPIPE
  // A reader that stops reading (`| head`) ends the program quietly, also
  // when the host that calls this ignored the signal (Rust's runtime does).
  std::signal(SIGPIPE, SIG_DFL);
#endif
#ifdef _WIN32
  // The bytes as they are, as on every other system and as Rust's tools
  // write: no CRLF for LF on the way out, nor LF for CRLF on the way in.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  Options options;
  bool only_files = false;
  for (std::string_view arg : std::vector<std::string_view>(argv + 1, argv + argc)) {
    if (only_files || arg == "-" || !arg.starts_with("-")) {
      options.files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-h" || arg == "--help") {
      std::cout << help();
      return std::cout.flush() ? 0 : 2;
    } else if (arg == "--version" || arg == "-V") {
      std::cout << kName << " " << NVM_VERSION << "\n";
      return std::cout.flush() ? 0 : 2;
    } else if (arg == "--format") {
      options.format = true;
    } else if (arg == "--whole") {
      options.mode = Mode::Whole;
    } else {
      return usage_error("unknown option `" + std::string(arg) + "`");
    }
  }
  if (options.files.size() > 1) {
    return usage_error("one FILE at a time, not " + std::to_string(options.files.size()) +
                       " (run it once per file)");
  }
  const bool from_stdin = options.files.empty() || options.files[0] == "-";
  const std::string file = from_stdin ? "<stdin>" : std::string(options.files[0]);
  std::string text;
  errno = 0;
  std::FILE* in = from_stdin ? stdin : std::fopen(file.c_str(), "rb");
  const bool read = in != nullptr && read_all(in, text);
  const int reason = errno;
  if (in != nullptr && !from_stdin) std::fclose(in);
  if (!read) {
    std::cerr << file << ": error: cannot read the file: " << std::strerror(reason) << "\n";
    return 2;
  }
  LexedSource src;
  if (auto lexed = norvane::tools::lex(src, std::move(text)); !lexed) {
    std::cerr << file << ":" << lexed.error().where.line << ":" << lexed.error().where.column
              << ": error: " << lexed.error().message << "\n";
    return 2;
  }
  // Formatted, the code is gathered and laid out at the end; otherwise each
  // derive's code is printed as it comes, before its errors.
  std::ostringstream gathered;
  const Outcome outcome =
      process_file(src, file, options.mode, options.format ? gathered : std::cout);
  const bool written =
      options.format ? write_formatted(gathered.str()) : static_cast<bool>(std::cout.flush());
  if (!written) {
    std::cerr << kName << ": error: cannot write the output\n";
    return 2;
  }
  if (!outcome.any_derive) std::cerr << kName << ": no derive found in " << file << "\n";
  return outcome.derive_error ? 1 : 0;
}
