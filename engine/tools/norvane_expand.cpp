// norvane-expand: shows what the derives write for a Rust source file.
//
//   norvane-expand [FILE]      (standard input when FILE is absent or "-")
//
// Every struct, enum or union in the file, at any depth, whose #[derive(...)]
// names FromRequest, FromRequestParts, TypedPath or FromRef is expanded; the
// generated code goes to standard output, each error to standard error as
// FILE:LINE:COL: error: MESSAGE. Exit status: 0 when everything expanded,
// 1 when a derive reported an error, 2 when the input cannot be read or
// lexed or the output cannot be written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "derives.hpp"
#include "frame.hpp"
#include "tools/items.hpp"
#include "tools/lexer.hpp"
#include "tools/print.hpp"
#include "tools/rendered_errors.hpp"

namespace {

using norvane::syntax::Delimiter;
using norvane::syntax::LexedSource;
using norvane::syntax::SpanId;
using norvane::syntax::Token;
using norvane::syntax::TokenKind;
using norvane::syntax::TokenRange;
using norvane::syntax::TokenStream;

struct Outcome {
  bool derive_error = false;
};

std::string location(const LexedSource& src, std::string_view file, SpanId span, SpanId call_site) {
  const auto loc = src.location(span == norvane::syntax::kCallSite ? call_site : span);
  return std::string(file) + ":" + std::to_string(loc.line) + ":" + std::to_string(loc.column);
}

// Reports every compile-error rendering in a derive's output.
bool report_rendered_errors(const TokenStream& out, const LexedSource& src, std::string_view file,
                            SpanId call_site) {
  const std::vector<norvane::syntax::Error> errors =
      norvane::rendered_errors(norvane::syntax::range_of(out));
  std::cout.flush();
  for (const auto& e : errors)
    std::cerr << location(src, file, e.first, call_site) << ": error: " << e.message << "\n";
  return !errors.empty();
}

// The generated code, one top-level item (up to its closing brace) a line.
void print_items(const TokenStream& out) {
  const Token* begin = out.data();
  const Token* end = begin + out.size();
  const Token* line = begin;
  for (const Token* t = begin; t < end; ++t) {
    if (t->kind != TokenKind::Open) continue;
    t += t->link;
    if (t->delim == Delimiter::Brace) {
      std::cout << norvane::syntax::to_string(TokenRange{line, t + 1}) << "\n";
      line = t + 1;
    }
  }
  if (line != end || out.empty())
    std::cout << norvane::syntax::to_string(TokenRange{line, end}) << "\n";
}

Outcome process_file(const LexedSource& src, std::string_view file) {
  Outcome outcome;
  for (const norvane::FoundItem& item :
       norvane::find_items(src.tokens, norvane::MacroBodies::Search)) {
    for (const norvane::DeriveRequest& r : item.derives) {
      const norvane::Expansion e =
          norvane::run_derive(r.entry->derive, norvane::syntax::range_of(item.input));
      const auto where = src.location(r.call_site);
      std::cout << "// #[derive(" << r.entry->name << ")] at " << file << ":" << where.line << ":"
                << where.column << "\n";
      if (!e.failed) print_items(e.tokens);
      if (report_rendered_errors(e.tokens, src, file, r.call_site)) outcome.derive_error = true;
    }
  }
  return outcome;
}

constexpr std::string_view kUsage = "usage: norvane-expand [FILE]\n";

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

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::cout << kUsage;
    return std::cout.flush() ? 0 : 2;
  }
  if (args.size() > 1) {
    std::cerr << kUsage;
    return 2;
  }
  const bool from_stdin = args.empty() || args[0] == "-";
  const std::string file = from_stdin ? "<stdin>" : std::string(args[0]);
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
  if (auto lexed = norvane::syntax::lex(src, std::move(text)); !lexed) {
    std::cerr << file << ":" << lexed.error().where.line << ":" << lexed.error().where.column
              << ": error: " << lexed.error().message << "\n";
    return 2;
  }
  const Outcome outcome = process_file(src, file);
  if (!std::cout.flush()) {
    std::cerr << "norvane-expand: error: cannot write the output\n";
    return 2;
  }
  return outcome.derive_error ? 1 : 0;
}
