#include "syntax/quote.hpp"

namespace norvane::syntax::quote_detail {

void write(TokenStream& out, Site site, const Piece* pieces, std::size_t n,
           const std::size_t* binding_of, const View* bound) {
  // Room for the whole template at once, at least doubling: templates are
  // often written one after another into one stream, and an exact reserve
  // each time would copy the stream each time.
  std::size_t need = out.size();
  for (std::size_t i = 0; i < n; ++i) {
    need += pieces[i].placeholder ? bound[binding_of[i]].tokens.size() : 1;
  }
  if (need > out.capacity()) out.reserve(need > 2 * out.capacity() ? need : 2 * out.capacity());
  // Placeholders change the length of the groups around them, so delimiters
  // are linked as they are written.
  std::array<std::size_t, 64> open{};
  std::size_t depth = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Piece& p = pieces[i];
    if (p.placeholder) {
      const View& b = bound[binding_of[i]];
      if (b.owner != nullptr) {
        out.append(*b.owner);
      } else {
        append(out, b.tokens);
      }
      continue;
    }
    Token t;
    t.text = p.text.data();
    t.len = static_cast<std::uint32_t>(p.text.size());
    t.span = site.span;
    t.group_span = site.span;
    t.resolution = site.resolution;
    if (p.kind == TokenKind::Open) {
      open[depth++] = out.size();
    } else if (p.kind == TokenKind::Close) {
      const std::size_t o = open[--depth];
      t.link = static_cast<std::uint32_t>(out.size() - o);
      out[o].link = t.link;
    }
    t.kind = p.kind;
    t.delim = p.delim;
    t.spacing = p.spacing;
    out.push_back(t);
  }
}

}  // namespace norvane::syntax::quote_detail
