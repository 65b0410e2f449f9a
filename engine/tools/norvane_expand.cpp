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
#include "tools/lexer.hpp"
#include "tools/print.hpp"
#include "tools/rendered_errors.hpp"

namespace {

using norvane::Derive;
using norvane::syntax::Delimiter;
using norvane::syntax::LexedSource;
using norvane::syntax::SpanId;
using norvane::syntax::Token;
using norvane::syntax::TokenKind;
using norvane::syntax::TokenRange;
using norvane::syntax::TokenStream;

struct Request {
  Derive derive;
  std::string_view name;
  SpanId call_site;  // the derive's name in the attribute
};

const Token* close_of(const Token* open) { return open + open->link; }

// `#[derive(...)]` at `t`: the derives of ours that it names.
bool read_derive_attr(const Token* t, const Token* end, std::vector<Request>& out) {
  if (!t->is_punct('#') || t + 1 >= end || !t[1].is_open(Delimiter::Bracket)) return false;
  const Token* body = t + 2;
  const Token* body_end = close_of(t + 1);
  if (body == body_end || !body->is_ident("derive") || body + 1 >= body_end ||
      !body[1].is_open(Delimiter::Paren)) {
    return false;
  }
  // The list holds paths separated by commas; the last segment names the derive.
  const Token* last_ident = nullptr;
  const Token* list_end = close_of(body + 1);
  for (const Token* p = body + 2; p <= list_end; ++p) {
    if (p == list_end || p->is_punct(',')) {
      if (last_ident != nullptr) {
        if (const norvane::DeriveSpec* d = norvane::find_derive(last_ident->str()))
          out.push_back({d->derive, d->name, last_ident->span});
      }
      last_ident = nullptr;
    } else if (p->kind == TokenKind::Ident) {
      last_ident = p;
    } else if (p->kind == TokenKind::Open) {
      p = close_of(p);
    }
  }
  return true;
}

bool is_arrow_end(const Token* t, const Token* begin) {
  // `->` and `=>`: the `>` closes no angle bracket
  return t > begin && (t[-1].is_punct('-') || t[-1].is_punct('=')) &&
         t[-1].spacing == norvane::syntax::Spacing::Joint;
}

// The end of the struct, enum or union whose keyword is at `kw`, or null.
const Token* item_end(const Token* kw, const Token* end) {
  const bool is_struct = kw->is_ident("struct");
  int angle = 0;
  for (const Token* t = kw + 1; t < end; ++t) {
    if (t->is_punct('<')) {
      ++angle;
    } else if (t->is_punct('>') && !is_arrow_end(t, kw)) {
      --angle;
    } else if (t->kind == TokenKind::Open) {
      if (angle <= 0 && t->delim == Delimiter::Brace) return close_of(t) + 1;
      t = close_of(t);
    } else if (angle <= 0 && is_struct && t->is_punct(';')) {
      return t + 1;
    }
  }
  return nullptr;
}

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
    t = close_of(t);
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
  const Token* begin = src.tokens.data();
  const Token* end = begin + src.tokens.size();
  for (const Token* t = begin; t < end; ++t) {
    std::vector<Request> requests;
    if (!read_derive_attr(t, end, requests)) continue;
    const Token* attrs_begin = t;
    // The item's keyword follows its outer attributes and its visibility.
    const Token* k = t;
    while (k < end && k->is_punct('#') && k + 1 < end && k[1].is_open(Delimiter::Bracket)) {
      if (k != t) read_derive_attr(k, end, requests);
      k = close_of(k + 1) + 1;
    }
    if (k < end && k->is_ident("pub")) {
      ++k;
      if (k < end && k->is_open(Delimiter::Paren)) k = close_of(k) + 1;
    }
    if (k >= end || !(k->is_ident("struct") || k->is_ident("enum") || k->is_ident("union")))
      continue;
    const Token* stop = item_end(k, end);
    if (stop == nullptr) continue;
    // The item as the compiler hands it to a derive: without the derive attributes.
    TokenStream input;
    for (const Token* a = attrs_begin; a < k;) {
      const Token* next = a->is_punct('#') ? close_of(a + 1) + 1 : k;
      std::vector<Request> ignored;
      if (!read_derive_attr(a, end, ignored)) norvane::syntax::append(input, {a, next});
      a = next;
    }
    norvane::syntax::append(input, {k, stop});
    for (const Request& r : requests) {
      const norvane::Expansion e = norvane::run_derive(r.derive, norvane::syntax::range_of(input));
      const auto where = src.location(r.call_site);
      std::cout << "// #[derive(" << r.name << ")] at " << file << ":" << where.line << ":"
                << where.column << "\n";
      if (!e.failed) print_items(e.tokens);
      if (report_rendered_errors(e.tokens, src, file, r.call_site)) outcome.derive_error = true;
    }
    t = stop - 1;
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
