#include "syntax/quote.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "syntax/array.hpp"
#include "syntax/lexicon.hpp"

namespace norvane::syntax {

namespace {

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

constexpr Array<std::uint8_t, 256> kClasses = [] {
  Array<std::uint8_t, 256> a{};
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

// One token of a template, or one of its placeholders, as the first pass
// finds it: where its text is, and for a placeholder, its binding.
struct Piece {
  std::uint16_t at;
  std::uint16_t len;
  std::uint8_t binding;  // a placeholder's index among the bindings
  TokenKind kind;
  Delimiter delim;
  Spacing spacing;
  [[nodiscard]] bool placeholder() const { return binding != kOwn; }
  static constexpr std::uint8_t kOwn = 0xff;  // a token of the template's own
};

// The text and the pieces a template may have: far more than any template
// of the engine has, and few enough pieces to sit on the stack.
constexpr std::size_t kMaxText = UINT16_MAX;
constexpr std::size_t kMaxPieces = 512;
static_assert(kMaxBindings < Piece::kOwn, "a binding's index never reads as the template's own");

// Left uninitialised: the first pass writes each piece it counts.
struct Lexed {
  Piece pieces[kMaxPieces];  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::size_t count = 0;
  std::size_t tokens = 0;  // the tokens written, placeholders replaced
};

// The first pass: lexes `text` into `lexed`, and checks it and its bindings.
TemplateFault lex(Str text, const Bound* args, std::size_t count, Lexed& lexed) {
  if (text.size() > kMaxText) return TemplateFault::Lexing;
  const std::uint8_t* const cls = kClasses.data();
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const std::size_t n = count < kMaxBindings ? count : kMaxBindings;
  std::uint64_t used = 0;
  Delimiter open[kMaxDepth]{};
  std::size_t depth = 0;
  Piece* const first = lexed.pieces;
  Piece* piece = first;
  std::size_t tokens = 0;
  const char* p = begin;
  while (p != end) {
    const char c = *p;
    const std::uint8_t k = cls[static_cast<unsigned char>(c)];
    if (k == kSpace) {
      ++p;
      continue;
    }
    if (piece == first + kMaxPieces) return TemplateFault::Lexing;
    const char* const start = p++;
    std::uint8_t binding = Piece::kOwn;
    std::size_t written = 1;
    TokenKind kind = TokenKind::Punct;
    Delimiter delim = Delimiter::None;
    Spacing spacing = Spacing::Alone;
    if ((k & kIdentContinue) != 0) {
      // An identifier, or a number, which the compiler lexes as one literal
      // with its suffix.
      kind = k == kIdentStart ? TokenKind::Ident : TokenKind::Literal;
      while (p != end && (cls[static_cast<unsigned char>(*p)] & kIdentContinue) != 0) ++p;
    } else if (k == kPunct) {
      const std::uint8_t next = p != end ? cls[static_cast<unsigned char>(*p)] : kOther;
      if (c == '#' && (next & kIdentStart) != 0) {
        const char* const name = p;
        while (p != end && (cls[static_cast<unsigned char>(*p)] & kIdentContinue) != 0) ++p;
        const auto len = static_cast<std::size_t>(p - name);
        const Bound* b = args;
        while (b != args + n &&
               (b->name.size() != len || std::memcmp(b->name.data(), name, len) != 0)) {
          ++b;
        }
        if (b == args + n) return TemplateFault::Unbound;
        const auto index = static_cast<std::size_t>(b - args);
        used |= std::uint64_t{1} << index;
        binding = static_cast<std::uint8_t>(index);
        written = b->tokens.size();
      } else if (c == '\'' ? (next & kIdentStart) != 0
                           : next == kPunct &&
                                 (*p != '#' || p + 1 == end ||
                                  (cls[static_cast<unsigned char>(p[1])] & kIdentStart) == 0)) {
        // The quote of a lifetime is joint with its name, as the compiler
        // gives it; other punctuation with the punctuation that follows, but
        // not with a placeholder's `#`.
        spacing = Spacing::Joint;
      }
    } else if (k == kQuote) {
      while (p != end && *p != '"') p += *p == '\\' && p + 1 != end ? 2 : 1;
      if (p == end) return TemplateFault::Lexing;
      ++p;
      kind = TokenKind::Literal;
    } else if (k == kOpen) {
      if (depth == kMaxDepth) return TemplateFault::Lexing;
      kind = TokenKind::Open;
      delim = delimiter_of(c);
      open[depth++] = delim;
    } else if (k == kClose) {
      kind = TokenKind::Close;
      delim = delimiter_of(c);
      if (depth == 0 || open[depth - 1] != delim) return TemplateFault::Lexing;
      --depth;
    } else {
      return TemplateFault::Lexing;
    }
    *piece++ = {.at = static_cast<std::uint16_t>(start - begin),
                .len = static_cast<std::uint16_t>(p - start),
                .binding = binding,
                .kind = kind,
                .delim = delim,
                .spacing = spacing};
    tokens += written;
  }
  if (depth != 0) return TemplateFault::Lexing;
  lexed.count = static_cast<std::size_t>(piece - first);
  lexed.tokens = tokens;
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
  Lexed lexed;
  const TemplateFault fault = lex(text.text(), args, n, lexed);
  if (fault != TemplateFault::None) {
    out.fail(fault);
    return;
  }
  // The second pass writes. Room for the whole template at once (the stream
  // grows at least doubling); placeholders change the length of the groups
  // around them, so delimiters are linked as they are written.
  out.reserve(out.size() + lexed.tokens);
  std::size_t open[kMaxDepth]{};
  std::size_t depth = 0;
  Token t;
  t.span = site.span;
  t.group_span = site.span;
  t.resolution = site.resolution;
  const char* const chars = text.text().data();
  for (const Piece* p = lexed.pieces; p != lexed.pieces + lexed.count; ++p) {
    if (p->placeholder()) {
      const Bound& b = args[p->binding];
      if (b.owner != nullptr) {
        out.append(*b.owner);
      } else {
        append(out, b.tokens);
      }
      continue;
    }
    t.text = chars + p->at;
    t.len = p->len;
    t.kind = p->kind;
    t.delim = p->delim;
    t.spacing = p->spacing;
    t.link = 0;
    if (p->kind == TokenKind::Open) {
      open[depth++] = out.size();
    } else if (p->kind == TokenKind::Close) {
      const std::size_t o = open[--depth];
      t.link = static_cast<std::uint32_t>(out.size() - o);
      out[o].link = t.link;
    }
    out.push_back(t);
  }
}

TokenStream quoted(Site site, Template text, std::initializer_list<Bound> args) {
  TokenStream out;
  quote_bound(out, site, text, args.begin(), args.size());
  return out;
}

Str describe(TemplateFault fault) {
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
