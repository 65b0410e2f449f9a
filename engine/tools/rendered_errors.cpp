/*
 * Finds rendered errors by sliding a ten-token window over the stream and matching the path, a
 * brace, a literal and the closing brace.
 */
#include "tools/rendered_errors.hpp"

#include <array>
#include <string>
#include <string_view>

#include "syntax/literal.hpp"

namespace norvane::tools {

std::vector<syntax::Error> rendered_errors(syntax::TokenRange tokens) {
  static constexpr std::array<std::string_view, 7> kPath = {
      ":", ":", "core", ":", ":", "compile_error", "!"};
  std::vector<syntax::Error> errors;
  const std::size_t n = tokens.size();
  const syntax::Token* t = tokens.begin;
  // Written as a sum because `n - 10` would wrap around for streams shorter than ten tokens.
  for (std::size_t i = 0; i + 10 <= n; ++i) {
    bool match = true;
    for (std::size_t k = 0; k < kPath.size() && match; ++k) match = t[i + k].str() == kPath[k];
    if (!match || !t[i + 7].is_open(syntax::Delimiter::Brace) ||
        t[i + 8].kind != syntax::TokenKind::Literal || t[i + 9].kind != syntax::TokenKind::Close) {
      continue;
    }
    // A literal that cannot be decoded is reported by its source text.
    auto message = syntax::string_literal_value(t[i + 8]);
    errors.push_back(
        {message ? std::move(*message) : syntax::Text(t[i + 8].str()), t[i].span, t[i + 8].span});
    // Together with the loop's own increment this passes all ten tokens.
    i += 9;
  }
  return errors;
}

}  // namespace norvane::tools
