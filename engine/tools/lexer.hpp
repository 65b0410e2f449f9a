// Lexing of Rust source text into tokens, for tests and tools. The compiler
// hands the macros tokens, never text; this is how the engine gets tokens
// without a compiler.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::tools {

struct SourceLocation {
  std::uint32_t line = 0;    // 1-based; 0 for the call site
  std::uint32_t column = 0;  // 1-based, counted in characters (code points)
};

// A lexed source file. Tokens point into `text` or `arena`; the span table maps
// each span id to where its token starts. Span id 0 is the call site. Not
// copyable or movable once lexed, since the tokens point into it.
struct LexedSource {
  std::string text;
  std::deque<std::string> arena;  // text made by the lexer (doc comment literals)
  syntax::TokenStream tokens;
  std::vector<SourceLocation> spans;  // indexed by span id; spans[0] is the call site

  LexedSource() = default;
  LexedSource(const LexedSource&) = delete;
  LexedSource& operator=(const LexedSource&) = delete;

  [[nodiscard]] SourceLocation location(syntax::SpanId id) const {
    return id < spans.size() ? spans[id] : SourceLocation{};
  }
};

struct LexError {
  std::string message;
  SourceLocation where;
};

// Every token gets a span id of its own; a group's Open token carries the
// opening delimiter's span (also used as the whole group's span) and its
// Close token the closing delimiter's. Comments are dropped; doc comments
// become `#[doc = r"..."]` / `#![doc = r"..."]` attributes as rustc makes them.
std::expected<void, LexError> lex(LexedSource& out, std::string text);

}  // namespace norvane::tools
