#include "syntax/quote.hpp"

#include <array>
#include <cstddef>

#include "syntax/lexicon.hpp"

namespace norvane::syntax {

namespace {

thread_local TemplateFault t_fault = TemplateFault::None;

// Groups a template may nest, and bindings it may take: far more than any
// template of the engine uses. A binding past the last is never found, so
// it is reported unused.
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxBindings = 64;

constexpr bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The end of the identifier (or number) that starts at `i`.
std::size_t word_end(std::string_view src, std::size_t i) {
  while (i < src.size() && is_ascii_ident_continue(src[i])) ++i;
  return i;
}

Delimiter delimiter_of(char c) {
  switch (c) {
    case '(':
    case ')':
      return Delimiter::Paren;
    case '[':
    case ']':
      return Delimiter::Bracket;
    default:
      return Delimiter::Brace;
  }
}

// Lexes `src` into `out` in one pass. Placeholders change the length of the
// groups around them, so delimiters are linked as they are written.
TemplateFault write(TokenStream& out, Site site, std::string_view src, const Bound* args,
                    std::size_t count) {
  std::array<std::size_t, kMaxDepth> open{};
  std::size_t depth = 0;
  std::uint64_t used = 0;
  const std::size_t n = count < kMaxBindings ? count : kMaxBindings;
  const Bound* const searched = args + n;
  Token t;
  t.span = site.span;
  t.group_span = site.span;
  t.resolution = site.resolution;
  std::size_t i = 0;
  while (i < src.size()) {
    const char c = src[i];
    if (is_space(c)) {
      ++i;
      continue;
    }
    if (c == '#' && i + 1 < src.size() && is_ascii_ident_start(src[i + 1])) {
      const std::size_t end = word_end(src, i + 1);
      const std::string_view name = src.substr(i + 1, end - i - 1);
      const Bound* b = args;
      while (b != searched && b->name != name) ++b;
      if (b == searched) return TemplateFault::Unbound;
      used |= std::uint64_t{1} << (b - args);
      if (b->owner != nullptr) {
        out.append(*b->owner);
      } else {
        append(out, b->tokens);
      }
      i = end;
      continue;
    }
    std::size_t len = 1;
    t.kind = TokenKind::Punct;
    t.delim = Delimiter::None;
    t.spacing = Spacing::Alone;
    t.link = 0;
    if (is_ascii_ident_continue(c)) {
      // An identifier, or a number, which the compiler lexes as one literal
      // with its suffix.
      t.kind = is_ascii_ident_start(c) ? TokenKind::Ident : TokenKind::Literal;
      len = word_end(src, i) - i;
    } else if (c == '"') {
      std::size_t j = i + 1;
      while (j < src.size() && src[j] != '"') j += src[j] == '\\' ? 2 : 1;
      if (j >= src.size()) return TemplateFault::Lexing;
      t.kind = TokenKind::Literal;
      len = j + 1 - i;
    } else if (c == '(' || c == '[' || c == '{') {
      if (depth == open.size()) return TemplateFault::Lexing;
      open[depth++] = out.size();
      t.kind = TokenKind::Open;
      t.delim = delimiter_of(c);
    } else if (c == ')' || c == ']' || c == '}') {
      t.kind = TokenKind::Close;
      t.delim = delimiter_of(c);
      if (depth == 0 || out[open[depth - 1]].delim != t.delim) return TemplateFault::Lexing;
      const std::size_t o = open[--depth];
      t.link = static_cast<std::uint32_t>(out.size() - o);
      out[o].link = t.link;
    } else if (is_punct_char(c)) {
      // The quote of a lifetime is joint with its name, as the compiler
      // gives it; other punctuation with the punctuation that follows, but
      // not with a placeholder's `#`.
      const bool lifetime = c == '\'' && i + 1 < src.size() && is_ascii_ident_start(src[i + 1]);
      const bool before_placeholder =
          i + 2 < src.size() && src[i + 1] == '#' && is_ascii_ident_start(src[i + 2]);
      if (lifetime || (i + 1 < src.size() && is_punct_char(src[i + 1]) && !before_placeholder)) {
        t.spacing = Spacing::Joint;
      }
    } else {
      return TemplateFault::Lexing;
    }
    t.text = src.data() + i;
    t.len = static_cast<std::uint32_t>(len);
    out.push_back(t);
    i += len;
  }
  if (depth != 0) return TemplateFault::Lexing;
  const std::uint64_t all = n == kMaxBindings ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  if (used == all && count == n) return TemplateFault::None;
  // The first binding found for a name is the one used: a later one of the
  // same name is never used.
  for (const Bound* b = args; b != args + count; ++b) {
    for (const Bound* a = args; a != b; ++a) {
      if (a->name == b->name) return TemplateFault::BoundTwice;
    }
  }
  return TemplateFault::Unused;
}

}  // namespace

void quote_bound(TokenStream& out, Site site, Template text, const Bound* args, std::size_t n) {
  const TemplateFault fault = write(out, site, text.text(), args, n);
  if (fault == TemplateFault::None) return;
  // Whatever was written is part of a derive that fails as a whole.
  out = TokenStream();
  if (t_fault == TemplateFault::None) t_fault = fault;
}

TokenStream quoted(Site site, Template text, std::initializer_list<Bound> args) {
  TokenStream out;
  quote_bound(out, site, text, args.begin(), args.size());
  return out;
}

TemplateFault take_template_fault() {
  const TemplateFault fault = t_fault;
  t_fault = TemplateFault::None;
  return fault;
}

std::string_view describe(TemplateFault fault) {
  switch (fault) {
    case TemplateFault::None:
      break;
    case TemplateFault::Lexing:
      return "it does not lex";
    case TemplateFault::Unbound:
      return "a placeholder has no binding";
    case TemplateFault::Unused:
      return "a binding fills no placeholder";
    case TemplateFault::BoundTwice:
      return "a name is bound twice";
  }
  return {};
}

}  // namespace norvane::syntax
