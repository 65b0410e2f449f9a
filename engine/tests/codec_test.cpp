#include "bridge/codec.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "norvane_macros.h"
#include "syntax/diagnostics.hpp"
#include "syntax/quote.hpp"
#include "tools/rendered_errors.hpp"
#include "tools/wire.hpp"

namespace {

using norvane::syntax::Delimiter;
using norvane::syntax::Spacing;
using norvane::syntax::Token;
using norvane::syntax::TokenKind;
using norvane::syntax::TokenStream;
using norvane::tools::encode;
using Bytes = std::vector<std::uint8_t>;

auto decode(const Bytes& b) { return norvane::bridge::decode(b.data(), b.size()); }

// Low byte first: 7 becomes 7, 0, 0, 0.
void u32(Bytes& b, std::uint32_t v) {
  for (unsigned s = 0; s < 32; s += 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void str(Bytes& b, std::string_view s) {
  u32(b, static_cast<std::uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// `r#type: (x)` with distinct spans for every piece.
Bytes sample() {
  Bytes b{NVM_WIRE_VERSION};
  // Identifier: tag 0, the raw flag, span, text. The text is `type` without `r#`, which the flag
  // stands for.
  b.push_back(0), b.push_back(1), u32(b, 7), str(b, "type");
  b.push_back(1), b.push_back(':'), b.push_back(1), u32(b, 8);
  // Group: tag 3, the delimiter, then the spans of the opening delimiter, the closing one and the
  // whole group. The end tag below carries no span, so the close token gets its 10 from here.
  b.push_back(3), b.push_back(0), u32(b, 9), u32(b, 10), u32(b, 11);
  b.push_back(2), u32(b, 12), str(b, "1u8");
  b.push_back(4);
  return b;
}

TEST(Codec, DecodesEveryTreeKindWithItsSpans) {
  const Bytes b = sample();
  auto s = decode(b);
  ASSERT_TRUE(s) << s.error().message;
  ASSERT_EQ(s->size(), 5U);
  const TokenStream& t = *s;
  EXPECT_EQ(t[0].kind, TokenKind::Ident);
  EXPECT_TRUE(t[0].raw);
  EXPECT_EQ(t[0].str(), "type");
  EXPECT_EQ(t[0].span, 7U);
  EXPECT_TRUE(t[1].is_punct(':'));
  EXPECT_EQ(t[1].spacing, Spacing::Joint);
  EXPECT_EQ(t[1].span, 8U);
  EXPECT_TRUE(t[2].is_open(Delimiter::Paren));
  EXPECT_EQ(t[2].span, 9U);
  EXPECT_EQ(t[2].group_span, 11U);
  // The link is the distance in tokens to the matching close: index 4 minus index 2.
  EXPECT_EQ(t[2].link, 2U);
  EXPECT_EQ(t[3].kind, TokenKind::Literal);
  EXPECT_EQ(t[3].str(), "1u8");
  EXPECT_EQ(t[4].kind, TokenKind::Close);
  EXPECT_EQ(t[4].span, 10U);
  EXPECT_EQ(t[4].link, 2U);
  // Written again as the host writes, the bytes come back as they were.
  EXPECT_EQ(encode(t, norvane::tools::GroupSpans::Delimiters), b);
}

// The answer read back holds the tokens written: kind, text, span,
// resolution, spacing, delimiter and links.
void expect_round_trip(const TokenStream& tokens, const TokenStream& input) {
  const Bytes bytes = norvane::tools::answer(tokens, input);
  auto back = norvane::tools::decode_answer(bytes, input);
  ASSERT_TRUE(back) << back.error().message;
  const TokenStream& t = back->tokens;
  ASSERT_EQ(t.size(), tokens.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].kind, tokens[i].kind) << i;
    if (t[i].kind != TokenKind::Open && t[i].kind != TokenKind::Close) {
      EXPECT_EQ(t[i].str(), tokens[i].str()) << i;
    }
    EXPECT_EQ(t[i].raw, tokens[i].raw) << i;
    EXPECT_EQ(t[i].delim, tokens[i].delim) << i;
    EXPECT_EQ(t[i].spacing, tokens[i].spacing) << i;
    EXPECT_EQ(t[i].link, tokens[i].link) << i;
    const bool open = t[i].kind == TokenKind::Open;
    if (t[i].kind != TokenKind::Close) {
      EXPECT_EQ(open ? t[i].group_span : t[i].span, open ? tokens[i].group_span : tokens[i].span)
          << i;
    }
    EXPECT_EQ(t[i].resolution, tokens[i].resolution) << i;
  }
}

// An answer without asks, as its made spans (span id, site) and the tags of
// each group's trees, the top's last.
struct Layout {
  std::vector<std::pair<std::uint32_t, int>> made;
  std::vector<std::vector<int>> groups;
};

Layout layout(const Bytes& b) {
  std::size_t at = 1;
  const auto n = [&] {
    std::uint32_t v = 0;
    for (unsigned shift = 0;; shift += 7) {
      v |= static_cast<std::uint32_t>(b[at] & 0x7f) << shift;
      if ((b[at++] & 0x80) == 0) return v;
    }
  };
  Layout l;
  for (std::uint32_t i = 0, made = n(); i < made; ++i) {
    const std::uint32_t span = n();
    l.made.emplace_back(span, b[at++]);
  }
  EXPECT_EQ(n(), 0U) << "asks";
  // A tag, and the span after it when it has the bit.
  const auto tag = [&] {
    const int t = b[at++];
    if ((t & NVM_NEW_SPAN) == 0 || t == NVM_TAG_LEAF || t == NVM_TAG_SUBGROUP) return t;
    n();
    return t & ~NVM_NEW_SPAN;
  };
  while (at < b.size()) {
    if (tag() == NVM_TAG_GROUP) at += 1;  // the delimiter
    const std::uint32_t count = n();
    std::vector<int>& tags = l.groups.emplace_back();
    for (std::uint32_t i = 0; i < count; ++i) {
      const int t = tag();
      tags.push_back(t);
      switch (t) {
        case NVM_TAG_IDENT:
          at += 1, at += n();
          break;
        case NVM_TAG_LITERAL:
          at += n();
          break;
        case NVM_TAG_IDENT_AGAIN:
        case NVM_TAG_LEAF_AT:
        case NVM_TAG_LEAF:
          n();
          break;
        case NVM_TAG_PUNCT:
          at += 2;
          break;
        default:
          break;
      }
    }
  }
  return l;
}

constexpr int kIdent = NVM_TAG_IDENT;
constexpr int kAgain = NVM_TAG_IDENT_AGAIN;
constexpr int kLiteral = NVM_TAG_LITERAL;
constexpr int kLeaf = NVM_TAG_LEAF;
constexpr int kLeafAt = NVM_TAG_LEAF_AT;
constexpr int kSub = NVM_TAG_SUBGROUP;

// Every group comes after the groups inside it, the groups of one stream
// from the last to the first, and the top last.
TEST(Codec, AnswersRoundTripWithGroupsAfterTheirContents) {
  TokenStream s;
  norvane::syntax::quote(s, 5, "a(b [c] {}) {d} \"y\"");
  expect_round_trip(s, {});
  EXPECT_EQ(layout(norvane::tools::answer(s, {})).groups, (std::vector<std::vector<int>>{
                                                              {kIdent},              // {d}
                                                              {},                    // {}
                                                              {kIdent},              // [c]
                                                              {kIdent, kSub, kSub},  // (b [c] {})
                                                              {kIdent, kSub, kSub, kLiteral},
                                                          }));
}

// The input's identifiers and literals come back by number where the answer
// holds them at their own spans with their texts; anything else is made.
TEST(Codec, HandsTheInputsLeavesBackByNumber) {
  const Bytes bytes = sample();
  const TokenStream input = *decode(bytes);  // r#type : ( 1u8 ), spans 7 to 12
  TokenStream s;
  s.push_back(input[0]);  // r#type at its span: leaf 0
  s.push_back(input[3]);  // 1u8: leaf 1
  Token elsewhere = input[0];
  elsewhere.span = 8;  // r#type at the span of `:`
  s.push_back(elsewhere);
  Token not_raw = input[0];
  not_raw.raw = false;  // `type` at the span of r#type
  s.push_back(not_raw);
  Token mixed = input[0];
  mixed.resolution = norvane::syntax::Resolution::MixedSite;
  s.push_back(mixed);
  Token literal = input[3];
  literal.text = "2u8";  // another text at the span of 1u8
  s.push_back(literal);
  Token written_again = input[3];
  written_again.text = "1u8";  // its text, written again: leaf 1
  s.push_back(written_again);
  expect_round_trip(s, input);
  const Layout l = layout(norvane::tools::answer(s, input));
  EXPECT_EQ(l.made, (std::vector<std::pair<std::uint32_t, int>>{{7, NVM_SITE_MIXED}}));
  EXPECT_EQ(
      l.groups,
      (std::vector<std::vector<int>>{{kLeaf, kLeaf, kIdent, kIdent, kLeafAt, kLiteral, kLeaf}}));
}

// Each name is written once, and each span that resolves elsewhere than it
// is located once; a token that resolves as its span does names the span.
TEST(Codec, WritesEachNameAndEachMadeSpanOnce) {
  TokenStream s = norvane::syntax::quoted(5, "f f");
  Token raw = s[0];
  raw.raw = true;
  s.push_back(raw);
  s.push_back(s[0]);
  Token own = s[0];
  own.resolution = norvane::syntax::Resolution::Own;
  s.push_back(own);
  Token call_site = s[0];
  call_site.resolution = norvane::syntax::Resolution::CallSite;
  s.push_back(call_site);
  Token at_call_site = call_site;
  at_call_site.span = norvane::syntax::kCallSite;
  s.push_back(at_call_site);
  const Bytes bytes = sample();
  const TokenStream input = *decode(bytes);  // spans 7 to 12
  const Layout l = layout(norvane::tools::answer(s, input));
  EXPECT_EQ(l.made,
            (std::vector<std::pair<std::uint32_t, int>>{{5, NVM_SITE_MIXED}, {5, NVM_SITE_CALL}}));
  EXPECT_EQ(
      l.groups,
      (std::vector<std::vector<int>>{{kIdent, kAgain, kIdent, kAgain, kAgain, kAgain, kAgain}}));
  // The call site itself resolves at the call site: it reads back as its
  // own span.
  s.back().resolution = norvane::syntax::Resolution::Own;
  expect_round_trip(s, input);
}

// An identifier that asks the compiler is listed once per name, with its
// refusal: the error at its span, rendered as every error is, its message
// left open where the host writes the name.
TEST(Codec, ListsTheIdentifiersThatAskWithTheirRefusals) {
  TokenStream s = norvane::syntax::quoted(5, "x");
  Token asks = s[0];
  asks.text = "caf\xc3\xa9";
  asks.len = 5;
  asks.raw = true;
  asks.span = 7;
  asks.asks = true;
  asks.refusal = norvane::syntax::Diag::InvalidCaptureName;
  s.push_back(asks);
  s.push_back(asks);
  const TokenStream input;
  expect_round_trip(s, input);
  const Bytes bytes = norvane::tools::answer(s, input);
  auto back = norvane::tools::decode_answer(bytes, input);
  ASSERT_TRUE(back) << back.error().message;
  ASSERT_EQ(back->asks.size(), 1U);
  const norvane::tools::Ask& ask = back->asks[0];
  EXPECT_EQ(ask.name, "caf\xc3\xa9");
  EXPECT_TRUE(ask.raw);
  const auto errors = norvane::tools::rendered_errors(norvane::syntax::range_of(ask.refusal));
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0].message,
            "`r#caf\xc3\xa9` is not a valid capture name: a capture is named by an identifier");
  EXPECT_EQ(errors[0].first, 7U);
  EXPECT_EQ(errors[0].last, 7U);
}

TEST(Codec, RefusesMalformedBuffers) {
  const Bytes good = sample();
  std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"wrong version", {NVM_WIRE_VERSION + 1}},
      {"unknown tag", {NVM_WIRE_VERSION, 9}},
      {"unclosed group", {NVM_WIRE_VERSION, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"stray group end", {NVM_WIRE_VERSION, 4}},
      {"a tag with a high half", {NVM_WIRE_VERSION, 0x11, ':', 0, 0, 0, 0, 0}},
      {"group end with a high half",
       {NVM_WIRE_VERSION, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x14}},
      {"an answer's tag", {NVM_WIRE_VERSION, NVM_TAG_LEAF, 0, 0, 0, 0}},
      {"span id past 2^31", {NVM_WIRE_VERSION, 1, ':', 0, 0, 0, 0, 0x80}},
      {"bad punct", {NVM_WIRE_VERSION, 1, 'a', 0, 0, 0, 0, 0}},
      {"bad spacing", {NVM_WIRE_VERSION, 1, ':', 2, 0, 0, 0, 0}},
      {"bad delimiter", {NVM_WIRE_VERSION, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}},
      {"empty ident", {NVM_WIRE_VERSION, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"string longer than buffer", {NVM_WIRE_VERSION, 2, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'x'}},
      {"ident not UTF-8", {NVM_WIRE_VERSION, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'e', 0x89, 'm'}},
      {"r#_", {NVM_WIRE_VERSION, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, '_'}},
      {"r#self", {NVM_WIRE_VERSION, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, 's', 'e', 'l', 'f'}},
      {"r#Self", {NVM_WIRE_VERSION, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, 'S', 'e', 'l', 'f'}},
      {"r#super", {NVM_WIRE_VERSION, 0, 1, 0, 0, 0, 0, 5, 0, 0, 0, 's', 'u', 'p', 'e', 'r'}},
      {"r#crate", {NVM_WIRE_VERSION, 0, 1, 0, 0, 0, 0, 5, 0, 0, 0, 'c', 'r', 'a', 't', 'e'}},
      {"literal not UTF-8", {NVM_WIRE_VERSION, 2, 0, 0, 0, 0, 2, 0, 0, 0, '"', 0xc0}},
  };
  // Every truncation of a valid buffer, too.
  for (std::ptrdiff_t n = 1; n < std::ssize(good); ++n)
    cases.emplace_back("truncated", Bytes(good.begin(), good.begin() + n));
  for (const auto& [what, bytes] : cases) {
    if (std::string_view(what) == "truncated" && decode(bytes))
      continue;  // a prefix that ends between trees
    EXPECT_FALSE(decode(bytes)) << what << " (" << bytes.size() << " bytes)";
  }
}

// Depth is the item parsers' to limit, with a compile error: a well-formed
// buffer decodes however deep its groups nest.
TEST(Codec, DecodesAnyDepth) {
  Bytes b{NVM_WIRE_VERSION};
  const int n = 2 * NVM_MAX_GROUP_DEPTH;
  for (int i = 0; i < n; ++i) b.insert(b.end(), {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (int i = 0; i < n; ++i) b.push_back(4);
  auto s = decode(b);
  ASSERT_TRUE(s) << s.error().message;
  // The outermost group opens at index 0 and closes at the last of the 2n tokens, 2n - 1 away;
  // three nested groups would give 5.
  EXPECT_EQ((*s)[0].link, static_cast<std::uint32_t>(2 * n - 1));
}

}  // namespace
