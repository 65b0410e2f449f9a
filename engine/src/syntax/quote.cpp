#include "syntax/quote.hpp"

#include <array>
#include <cstddef>
#include <cstring>

#include "syntax/lexicon.hpp"

namespace norvane::syntax {

namespace {

thread_local TemplateFault t_fault = TemplateFault::None;

// Groups a template may nest, and bindings it may take: far more than any
// template of the engine uses. A binding past the last is never found, so
// it is reported unused.
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxBindings = 64;

// What each character of a template can be. A table, so that the lexer calls
// nothing per character, whatever the optimisation level.
constexpr std::uint8_t kOther = 0;
constexpr std::uint8_t kSpace = 1;
constexpr std::uint8_t kIdentStart = 2;  // a letter or `_`
constexpr std::uint8_t kDigit = 4;
constexpr std::uint8_t kIdentContinue = kIdentStart | kDigit;
constexpr std::uint8_t kPunct = 8;
constexpr std::uint8_t kOpen = 16;
constexpr std::uint8_t kClose = 32;
constexpr std::uint8_t kQuote = 64;

constexpr std::array<std::uint8_t, 256> kClasses = [] {
  std::array<std::uint8_t, 256> a{};
  for (std::size_t c = 0; c < a.size(); ++c) {
    const char ch = static_cast<char>(c);
    if (is_ascii_ident_start(ch)) a[c] = kIdentStart;
    if (ch >= '0' && ch <= '9') a[c] = kDigit;
    if (is_punct_char(ch)) a[c] = kPunct;
  }
  for (const char ch : {' ', '\n', '\t', '\r'}) a[static_cast<unsigned char>(ch)] = kSpace;
  for (const char ch : {'(', '[', '{'}) a[static_cast<unsigned char>(ch)] = kOpen;
  for (const char ch : {')', ']', '}'}) a[static_cast<unsigned char>(ch)] = kClose;
  a['"'] = kQuote;
  return a;
}();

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

// One pass over the template `[p, end)`. With `out` null it checks the
// template and its bindings and adds to `need` the tokens it writes; with
// `out`, it writes them, the template checked. Placeholders change the length
// of the groups around them, so delimiters are linked as they are written.
TemplateFault pass(const char* p, const char* end, const Bound* args, std::size_t count,
                   const Token& made, TokenStream* out, std::size_t& need) {
  const std::uint8_t* const cls = kClasses.data();
  const std::size_t n = count < kMaxBindings ? count : kMaxBindings;
  std::uint64_t used = 0;
  std::array<Delimiter, kMaxDepth> delims{};
  std::array<std::size_t, kMaxDepth> opens{};
  std::size_t depth = 0;
  Token t = made;
  while (p != end) {
    const char c = *p;
    const std::uint8_t k = cls[static_cast<unsigned char>(c)];
    const std::uint8_t next = p + 1 != end ? cls[static_cast<unsigned char>(p[1])] : kOther;
    if (k == kSpace) {
      ++p;
      continue;
    }
    if (c == '#' && (next & kIdentStart) != 0) {
      const char* const name = p + 1;
      p = name;
      while (p != end && (cls[static_cast<unsigned char>(*p)] & kIdentContinue) != 0) ++p;
      const auto len = static_cast<std::size_t>(p - name);
      const Bound* b = args;
      for (; b != args + n; ++b) {
        if (b->name.size() == len && std::memcmp(b->name.data(), name, len) == 0) break;
      }
      if (b == args + n) return TemplateFault::Unbound;
      used |= std::uint64_t{1} << (b - args);
      if (out == nullptr) {
        need += b->tokens.size();
      } else if (b->owner != nullptr) {
        out->append(*b->owner);
      } else {
        append(*out, b->tokens);
      }
      continue;
    }
    const char* const start = p++;
    t.kind = TokenKind::Punct;
    t.delim = Delimiter::None;
    t.spacing = Spacing::Alone;
    t.link = 0;
    if ((k & kIdentContinue) != 0) {
      // An identifier, or a number, which the compiler lexes as one literal
      // with its suffix.
      t.kind = k == kIdentStart ? TokenKind::Ident : TokenKind::Literal;
      while (p != end && (cls[static_cast<unsigned char>(*p)] & kIdentContinue) != 0) ++p;
    } else if (k == kQuote) {
      while (p != end && *p != '"') p += *p == '\\' && p + 1 != end ? 2 : 1;
      if (p == end) return TemplateFault::Lexing;
      ++p;
      t.kind = TokenKind::Literal;
    } else if (k == kOpen) {
      if (depth == kMaxDepth) return TemplateFault::Lexing;
      t.kind = TokenKind::Open;
      t.delim = delimiter_of(c);
      delims[depth] = t.delim;
      opens[depth++] = out == nullptr ? 0 : out->size();
    } else if (k == kClose) {
      t.kind = TokenKind::Close;
      t.delim = delimiter_of(c);
      if (depth == 0 || delims[depth - 1] != t.delim) return TemplateFault::Lexing;
      const std::size_t o = opens[--depth];
      if (out != nullptr) {
        t.link = static_cast<std::uint32_t>(out->size() - o);
        (*out)[o].link = t.link;
      }
    } else if (k == kPunct) {
      // The quote of a lifetime is joint with its name, as the compiler
      // gives it; other punctuation with the punctuation that follows, but
      // not with a placeholder's `#`.
      const bool lifetime = c == '\'' && (next & kIdentStart) != 0;
      const bool before_placeholder = p != end && p[0] == '#' && p + 1 != end &&
                                      (cls[static_cast<unsigned char>(p[1])] & kIdentStart) != 0;
      if (lifetime || (next == kPunct && !before_placeholder)) t.spacing = Spacing::Joint;
    } else {
      return TemplateFault::Lexing;
    }
    if (out == nullptr) {
      ++need;
      continue;
    }
    t.text = start;
    t.len = static_cast<std::uint32_t>(p - start);
    out->push_back(t);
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
  Token made;
  made.span = site.span;
  made.group_span = site.span;
  made.resolution = site.resolution;
  const char* const begin = text.text().data();
  const char* const end = begin + text.text().size();
  std::size_t need = out.size();
  const TemplateFault fault = pass(begin, end, args, n, made, nullptr, need);
  if (fault != TemplateFault::None) {
    if (t_fault == TemplateFault::None) t_fault = fault;
    return;
  }
  // Room for the whole template at once, at least doubling: templates are
  // often written one after another into one stream, and an exact reserve
  // each time would copy the stream each time.
  if (need > out.capacity()) out.reserve(need > 2 * out.capacity() ? need : 2 * out.capacity());
  pass(begin, end, args, n, made, &out, need);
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
