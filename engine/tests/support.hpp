// Test fixtures: Rust text in, expansion and located diagnostics out.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "lib.hpp"
#include "syntax/lexer.hpp"
#include "syntax/print.hpp"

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

inline std::unique_ptr<syntax::LexedSource> lex_or_die(std::string text) {
  auto src = std::make_unique<syntax::LexedSource>();
  auto r = syntax::lex(*src, std::move(text));
  EXPECT_TRUE(r) << (r ? "" : r.error().message);
  return src;
}

inline std::string where(const syntax::LexedSource& src, syntax::SpanId span) {
  const auto loc = src.location(span);
  return std::to_string(loc.line) + ":" + std::to_string(loc.column);
}

inline Diag located(const syntax::LexedSource& src, const syntax::Error& e) {
  return {e.message, where(src, e.first), where(src, e.last)};
}

// One derive run on Rust text that holds exactly the item.
struct Expanded {
  std::unique_ptr<syntax::LexedSource> src;
  Expansion expansion;

  [[nodiscard]] std::string text() const { return syntax::to_string(expansion.tokens); }
  [[nodiscard]] std::vector<Diag> diags() const {
    std::vector<Diag> out;
    for (const auto& e : rendered_errors(syntax::range_of(expansion.tokens)))
      out.push_back(located(*src, e));
    return out;
  }
};

inline Expanded expand_source(Derive derive, std::string text) {
  Expanded x{lex_or_die(std::move(text)), {}};
  x.expansion = expand_derive(derive, syntax::range_of(x.src->tokens));
  return x;
}

}  // namespace norvane::testing
