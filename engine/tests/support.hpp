// Test fixtures: Rust text in, expansion and located diagnostics out.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver.hpp"
#include "syntax/parse.hpp"
#include "tools/lexer.hpp"
#include "tools/print.hpp"
#include "tools/rendered_errors.hpp"
#include "tools/token_edit.hpp"

namespace norvane::testing {

// A diagnostic with the places of its first and last span ("0:0" is the call site).
struct Diag {
  std::string message;
  std::string first;  // "LINE:COL"
  std::string last;

  friend bool operator==(const Diag&, const Diag&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Diag& d) {
    return os << d.first << ".." << d.last << " " << d.message;
  }
};

// A parser over a whole stream, as over a macro's input: its scope is the
// call site.
inline syntax::Parser parser_over(const syntax::TokenStream& s) {
  return {syntax::range_of(s), syntax::kCallSite};
}

// "LINE:COL" of a span; "0:0" is the call site.
inline std::string where(const tools::LexedSource& src, syntax::SpanId span) {
  const auto loc = src.location(span);
  return std::to_string(loc.line) + ":" + std::to_string(loc.column);
}

// Every stream the lexer hands out must have consistent group links.
inline void expect_linked(const syntax::TokenStream& ts) {
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const syntax::Token& t = ts[i];
    if (t.kind == syntax::TokenKind::Open) {
      ASSERT_LT(i + t.link, ts.size()) << "open at " << i;
      const syntax::Token& c = ts[i + t.link];
      EXPECT_EQ(c.kind, syntax::TokenKind::Close) << "open at " << i;
      EXPECT_EQ(c.link, t.link) << "open at " << i;
      EXPECT_EQ(c.delim, t.delim) << "open at " << i;
      EXPECT_EQ(t.group_span, t.span) << "open at " << i;
    } else if (t.kind != syntax::TokenKind::Close) {
      EXPECT_EQ(t.link, 0u) << "token at " << i;
    }
  }
}

// Rust text lexed into tokens; the lexing must succeed.
inline std::unique_ptr<tools::LexedSource> lex_or_die(std::string text) {
  auto src = std::make_unique<tools::LexedSource>();
  auto r = tools::lex(*src, std::move(text));
  EXPECT_TRUE(r.has_value()) << src->text << "\n  -> " << (r ? "" : r.error().message);
  expect_linked(src->tokens);
  return src;
}

// Rust text lexed into tokens. Invisible groups, which the lexer never makes,
// are written `(@ ... @)`: the parens become Delimiter::None and the `@` marks
// disappear.
struct Source {
  std::unique_ptr<tools::LexedSource> lexed;
  syntax::TokenStream tokens;

  explicit Source(std::string text)
      : lexed(lex_or_die(std::move(text))), tokens(tools::with_invisible_groups(lexed->tokens)) {}

  [[nodiscard]] syntax::TokenRange all() const { return syntax::range_of(tokens); }
  [[nodiscard]] std::string at(syntax::SpanId span) const { return where(*lexed, span); }
  [[nodiscard]] std::string error(const syntax::Error& e) const {
    return at(e.first) + " " + std::string(e.message);
  }
};

inline Diag located(const tools::LexedSource& src, const syntax::Error& e) {
  return {std::string(e.message), where(src, e.first), where(src, e.last)};
}

// One derive run on Rust text that holds exactly the item.
struct Expanded {
  Source source;
  Expansion expansion;
  const tools::LexedSource* src = source.lexed.get();

  [[nodiscard]] std::string text() const { return tools::to_string(expansion.tokens); }
  [[nodiscard]] std::vector<Diag> diags() const {
    std::vector<Diag> out;
    for (const auto& e : tools::rendered_errors(syntax::range_of(expansion.tokens)))
      out.push_back(located(*src, e));
    return out;
  }
};

// `s` `n` times over.
inline std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A type for each way the grammar nests, `n` deep.
inline std::vector<std::string> nested_types(std::size_t n) {
  return {
      repeat("(", n) + "u8" + repeat(")", n),
      repeat("&", n) + "u8",
      repeat("&&", n) + "u8",
      repeat("[", n) + "u8" + repeat("]", n),
      repeat("Vec<", n) + "u8" + repeat(">", n),
      repeat("A<B: ", n) + "C" + repeat(">", n),
      repeat("<", n) + "T" + repeat(">::A", n),
      repeat("fn() -> ", n) + "u8",
      repeat("*const ", n) + "u8",
      repeat("Fn(", n) + ")" + repeat(")", n - 1),
      // for<A: for<A: ... X> X> X
      "dyn " + repeat("for<A: ", n) + "X" + repeat("> X", n),
      repeat("(@ ", n) + "u8" + repeat(" @)", n),
  };
}

// The text may write invisible groups as `(@ ... @)`, as `Source` does.
inline Expanded expand_source(Derive derive, std::string text) {
  Expanded x{Source(std::move(text)), {}};
  x.expansion = run_derive(derive, x.source.all());
  return x;
}

}  // namespace norvane::testing
