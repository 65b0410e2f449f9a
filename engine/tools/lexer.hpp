// Lexing of Rust source text into tokens, for tests and tools. The compiler
// hands the macros tokens, never text; this is how the engine gets tokens
// without a compiler.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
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

// An error that ends lexing, as a step returns it.
struct LexFailure {
  LexError error;
};

// A lexing step's outcome: its value, or the error that stopped it. (Not
// `std::expected`: clang compiles libstdc++'s from version 19 on only, and
// the expander is built with clang 16 too.)
template <class T>
class [[nodiscard]] LexResult {
 public:
  LexResult(T value) : value_(std::move(value)) {}
  LexResult(LexFailure failure) : error_(std::move(failure.error)), ok_(false) {}

  [[nodiscard]] bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const T& operator*() const { return value_; }
  [[nodiscard]] const LexError& error() const { return error_; }
  [[nodiscard]] LexError& error() { return error_; }

 private:
  T value_{};
  LexError error_;
  bool ok_ = true;
};

template <>
class [[nodiscard]] LexResult<void> {
 public:
  LexResult() = default;
  LexResult(LexFailure failure) : error_(std::move(failure.error)), ok_(false) {}

  [[nodiscard]] bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  [[nodiscard]] const LexError& error() const { return error_; }
  [[nodiscard]] LexError& error() { return error_; }

 private:
  LexError error_;
  bool ok_ = true;
};

// Every token gets a span id of its own; a group's Open token carries the
// opening delimiter's span (also used as the whole group's span) and its
// Close token the closing delimiter's. Comments are dropped; doc comments
// become `#[doc = r"..."]` / `#![doc = r"..."]` attributes as rustc makes them.
LexResult<void> lex(LexedSource& out, std::string text);

}  // namespace norvane::tools
