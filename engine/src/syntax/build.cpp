/*
 * Makes single tokens and short streams that generators splice into a derive's output. A token
 * only points at its text, so ownership shapes the code: a token built from a parsed identifier
 * borrows that identifier's characters, while text composed here first goes to the output stream
 * through `own`, and the token then points at what the stream holds. Integer and string literals
 * share one such helper. `item_name` and `allow_deprecated` work as a pair, the first recording
 * its choice in the token's resolution and the second reading it back.
 */
#include "syntax/build.hpp"

#include "syntax/lexicon.hpp"
#include "syntax/quote.hpp"
#include "syntax/text.hpp"

namespace norvane::syntax {

TokenStream tokens_of(TokenRange r) {
  TokenStream out;
  append(out, r);
  return out;
}

Token ident_token(const Ident& ident) {
  Token t;
  t.kind = TokenKind::Ident;
  t.text = ident.text.data();
  t.len = static_cast<std::uint32_t>(ident.text.size());
  t.raw = ident.raw;
  t.span = ident.span;
  return t;
}

Token item_name(const Ident& name) {
  Token t = ident_token(name);
  // A raw name such as `r#async` is never a keyword, so it skips the lookup and always takes the
  // mixed site.
  if (name.raw || !is_keyword_at_mixed_site(name.text)) t.resolution = Resolution::MixedSite;
  return t;
}

TokenStream allow_deprecated(const Token& name) {
  if (name.resolution == Resolution::MixedSite) return {};
  return quoted(kCallSite, "#[allow(deprecated)]");
}

TokenStream owned_ident(const Ident& ident) {
  TokenStream out;
  const Str text = out.own(Text(ident.text));
  // Built from `text`, not `ident.text`, so that the token does not depend on the caller's buffer.
  out.push_back(ident_token({text, ident.raw, ident.span}));
  return out;
}

namespace {
TokenStream literal(Text text, SpanId span) {
  TokenStream out;
  const Str owned = out.own(std::move(text));
  Token t;
  t.kind = TokenKind::Literal;
  t.text = owned.data();
  t.len = static_cast<std::uint32_t>(owned.size());
  t.span = span;
  t.resolution = Resolution::MixedSite;
  out.push_back(t);
  return out;
}
}  // namespace

TokenStream unsuffixed_integer(std::uint64_t n, SpanId span) {
  return literal(Text::number(n), span);
}

namespace {
// Whether `rest` starts with the UTF-8 form of a character that changes the
// direction of text (U+202A to U+202E, U+2066 to U+2069): rustc refuses those
// in a literal by default, wherever the literal came from, so the engine
// writes them as escapes.
bool is_text_direction_char(Str rest) {
  // These characters all take three bytes led by E2: U+202E is E2 80 AE and U+2066 is E2 81 A6.
  // The size test comes first because the next two bytes are read unconditionally.
  if (rest.size() < 3 || rest[0] != '\xe2') return false;
  const auto b1 = static_cast<unsigned char>(rest[1]);
  const auto b2 = static_cast<unsigned char>(rest[2]);
  return (b1 == 0x80 && b2 >= 0xaa && b2 <= 0xae) || (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9);
}
}  // namespace

TokenStream string_literal(Str text, SpanId span) {
  Text lit;
  lit.reserve(text.size() + 2);
  lit += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\xe2':
        if (is_text_direction_char(text.substr(i))) {
          // U+20XX: XX is the middle byte's last two bits and the last byte's six.
          static constexpr Str kHex = "0123456789abcdef";
          const unsigned cp = ((static_cast<unsigned char>(text[i + 1]) & 0x3U) << 6U) |
                              (static_cast<unsigned char>(text[i + 2]) & 0x3FU);
          lit += "\\u{20";
          lit += kHex[(cp >> 4U) & 0xFU];
          lit += kHex[cp & 0xFU];
          lit += '}';
          // With the loop's own increment this passes all three bytes.
          i += 2;
        } else {
          // Another character led by E2, such as U+20AC, is copied as it stands; its remaining
          // bytes go through the default case.
          lit += c;
        }
        break;
      case '"':
        lit += "\\\"";
        break;
      case '\\':
        lit += "\\\\";
        break;
      case '\n':
        lit += "\\n";
        break;
      case '\r':
        lit += "\\r";
        break;
      case '\t':
        lit += "\\t";
        break;
      case '\0':
        lit += "\\0";
        break;
      default:
        lit += c;
    }
  }
  lit += '"';
  return literal(std::move(lit), span);
}

TokenStream member(const Field& field, std::uint32_t position) {
  if (field.ident) return TokenStream{ident_token(*field.ident)};
  return unsuffixed_integer(position, field.tokens.first_span());
}

TokenStream InputNames::fresh(Str base) const {
  bool base_taken = false;
  List<std::uint32_t> suffixes;  // k of every `basek` added
  const auto see = [&](Str text) {
    if (!text.starts_with(base)) return;
    const Str suffix = text.substr(base.size());
    base_taken = base_taken || suffix.empty();
    // `S01` is no name the search below writes, nor is one too long to count.
    if (suffix.empty() || suffix.size() > 9 || (suffix.size() > 1 && suffix[0] == '0')) return;
    std::uint32_t k = 0;
    bool digits = true;
    for (const char c : suffix) {
      digits = digits && c >= '0' && c <= '9';
      // At most nine digits get here, so a number fits in 32 bits. A non-digit may wrap the
      // unsigned sum, which is harmless since `digits` then discards it.
      k = k * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (digits) suffixes.push_back(k);
  };
  for (const Str text : idents_) see(text);
  for (const Added& added : ranges_) {
    for (const Token* t = added.tokens.begin; t != added.tokens.end; ++t) {
      // A lifetime is a `'` token followed by an identifier. The range's first token has no
      // predecessor that may be read.
      const bool lifetime = t != added.tokens.begin && (t - 1)->is_punct('\'');
      if (t->kind != TokenKind::Ident || lifetime) continue;
      if (added.except.empty() || t->str() != added.except) see(t->str());
    }
  }
  if (!base_taken) return name_token(base, kCallSite);
  // Finds the smallest free number: with `T`, `T0` and `T2` added, `T` yields `T1`. It ends
  // because each further round needs another number present in the finite list.
  std::uint32_t k = 0;
  for (;;) {
    bool used = false;
    for (const std::uint32_t taken : suffixes) used = used || taken == k;
    if (!used) break;
    ++k;
  }
  TokenStream out;
  Text name(base);
  name.append_number(k);
  const Str text = out.own(std::move(name));
  Token t = ident_token({text, false, kCallSite});
  t.resolution = Resolution::MixedSite;
  out.push_back(t);
  return out;
}

namespace {
Token punct_token(char c, SpanId span, Spacing spacing, Resolution resolution) {
  Token t;
  t.kind = TokenKind::Punct;
  // Points into the shared character table, so no stream has to own the text; `c` must be one of
  // its characters.
  t.text = kPunctChars.data() + kPunctChars.find(c);
  t.len = 1;
  t.span = span;
  t.spacing = spacing;
  t.resolution = resolution;
  return t;
}
}  // namespace

TokenStream separated(const List<TokenStream>& items, char sep, SpanId span) {
  TokenStream out;
  // One separator fewer than items: three items of two tokens need 2 + 6 = 8. The empty case is
  // split off because the unsigned subtraction would wrap.
  std::size_t need = items.empty() ? 0 : items.size() - 1;
  for (const TokenStream& item : items) need += item.size();
  out.reserve(need);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out.push_back(punct_token(sep, span, Spacing::Alone, Resolution::MixedSite));
    out.append(items[i]);
  }
  return out;
}

}  // namespace norvane::syntax
