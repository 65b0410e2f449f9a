/*
 * Rewrites marked parenthesis groups as invisible ones and recomputes the links that dropping
 * tokens makes stale.
 */
#include "tools/token_edit.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvane::tools {

using namespace norvane::syntax;

void relink(TokenStream& tokens) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Open) {
      open.push_back(i);
    } else if (tokens[i].kind == TokenKind::Close && !open.empty()) {
      // The link is a distance, the same at both ends: `( a )` at indexes 0 to 2 gets 2 on each.
      const auto link = static_cast<std::uint32_t>(i - open.back());
      tokens[open.back()].link = link;
      tokens[i].link = link;
      open.pop_back();
    }
  }
}

TokenStream with_invisible_groups(const TokenStream& tokens) {
  // Which tokens go: the marks of groups marked at both ends.
  std::vector<bool> drop(tokens.size(), false);
  std::vector<bool> invisible(tokens.size(), false);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    // The smallest marked group is `(@@)`, with link 3. In `(@)` a single token would have to
    // serve as both marks.
    if (!t.is_open(Delimiter::Paren) || t.link < 3) continue;
    const std::size_t close = i + t.link;
    if (tokens[i + 1].is_punct('@') && tokens[close - 1].is_punct('@')) {
      drop[i + 1] = drop[close - 1] = true;
      invisible[i] = invisible[close] = true;
    }
  }
  TokenStream out;
  out.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (drop[i]) continue;
    Token t = tokens[i];
    if (invisible[i]) t.delim = Delimiter::None;
    out.push_back(t);
  }
  // The copied links still count the dropped marks: `(@ T @)` had 4 and now needs 2.
  relink(out);
  return out;
}

}  // namespace norvane::tools
