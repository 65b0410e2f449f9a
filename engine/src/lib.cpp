/*
 * Carries a derive from input tokens to output tokens, with failures turned into tokens as well.
 * expand_derive picks a parse target and an expander, expand_with parses and runs the expander,
 * and expand wraps the outcome, so parse errors and expander errors both end in render_error. In
 * the other direction, rendered_errors finds such errors in a finished stream. It matches the
 * exact token sequence that render_error writes, so the two must change together.
 */
#include "lib.hpp"

#include <array>
#include <string>
#include <string_view>

#include "from_ref.hpp"
#include "syntax/build.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane {

using syntax::Error;
using syntax::Result;
using syntax::TokenStream;

void render_error(TokenStream& out, const Error& error) {
  const TokenStream message = syntax::string_literal(error.message, error.last);
  syntax::quote<"::core::compile_error!">(out, error.first);
  TokenStream group;
  syntax::quote<"{ #message }">(group, error.last, {{"message", message}});
  out.append(group);
}

namespace {

// The text of a string literal that `string_literal` wrote.
std::string unescape(std::string_view lit) {
  std::string out;
  // Without two quotes to strip, `size() - 2` would wrap around.
  if (lit.size() < 2) return out;
  lit = lit.substr(1, lit.size() - 2);
  for (std::size_t i = 0; i < lit.size(); ++i) {
    // A backslash in last place has nothing to escape and is kept as it is.
    if (lit[i] != '\\' || i + 1 == lit.size()) {
      out += lit[i];
      continue;
    }
    switch (const char c = lit[++i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '0':
        out += '\0';
        break;
      // Covers the escaped quote and the escaped backslash, where the second character is the text
      // itself.
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<Error> rendered_errors(syntax::TokenRange tokens) {
  static constexpr std::array<std::string_view, 7> kPath = {
      ":", ":", "core", ":", ":", "compile_error", "!"};
  std::vector<Error> errors;
  const std::size_t n = tokens.size();
  const syntax::Token* t = tokens.begin;
  // One rendered error is ten tokens: seven of path, the open brace, the literal and the close
  // brace. The bound keeps `t[i + 9]` inside the range.
  for (std::size_t i = 0; i + 10 <= n; ++i) {
    bool match = true;
    for (std::size_t k = 0; k < kPath.size() && match; ++k) match = t[i + k].str() == kPath[k];
    if (!match || !t[i + 7].is_open(syntax::Delimiter::Brace) ||
        t[i + 8].kind != syntax::TokenKind::Literal || t[i + 9].kind != syntax::TokenKind::Close) {
      continue;
    }
    errors.push_back({unescape(t[i + 8].str()), t[i].span, t[i + 8].span});
    // Together with the loop's own increment this steps over all ten tokens.
    i += 9;
  }
  return errors;
}

Expansion expand(Result<TokenStream> result) {
  // A failed expansion still has tokens to emit; `failed` is what tells them from real output.
  if (!result) {
    Expansion e{.tokens = {}, .failed = true};
    render_error(e.tokens, result.error());
    return e;
  }
  return {.tokens = std::move(*result), .failed = false};
}

Expansion expand_with(syntax::TokenRange input, ParseTarget target, Expander expander) {
  Result<syntax::Item> item = target == ParseTarget::StructItem ? syntax::parse_struct_item(input)
                                                                : syntax::parse_item(input);
  if (!item) return expand(syntax::fail(std::move(item.error())));
  // The item is moved, so the expander takes over the store that keeps its nodes alive.
  return expand(expander(std::move(*item)));
}

namespace {

// The derives whose expanders are still to come parse their input and then
// say so at the call site.
template <syntax::FixedString Name>
// NOLINTNEXTLINE(performance-unnecessary-value-param): an expander takes the item over
Result<TokenStream> not_yet_supported(syntax::Item /*item*/) {
  return syntax::fail(
      Error::at(syntax::kCallSite, "`#[derive(" + std::string(Name.view()) +
                                       ")]` is not supported by this version of norvane-macros"));
}

}  // namespace

Expansion expand_derive(Derive derive, syntax::TokenRange input) {
  switch (derive) {
    case Derive::FromRequest:
      return expand_with(input, ParseTarget::AnyItem, not_yet_supported<"FromRequest">);
    case Derive::FromRequestParts:
      return expand_with(input, ParseTarget::AnyItem, not_yet_supported<"FromRequestParts">);
    case Derive::TypedPath:
      return expand_with(input, ParseTarget::StructItem, not_yet_supported<"TypedPath">);
    case Derive::FromRef:
      return expand_with(input, ParseTarget::StructItem, from_ref::expand);
  }
  // Reached when `derive` holds a number outside the enumerators, such as 4; the switch has no
  // default case.
  return expand(syntax::fail(Error::at(syntax::kCallSite, "unknown derive")));
}

}  // namespace norvane
