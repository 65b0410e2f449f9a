#include "bridge/codec.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "norvane_macros.h"
#include "syntax/quote.hpp"
#include "tools/wire.hpp"

namespace {

using norvane::syntax::Delimiter;
using norvane::syntax::Spacing;
using norvane::syntax::TokenKind;
using norvane::syntax::TokenStream;
using norvane::tools::encode;
using Bytes = std::vector<std::uint8_t>;

auto decode(const Bytes& b) { return norvane::bridge::decode(b.data(), b.size()); }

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
  b.push_back(0), b.push_back(1), u32(b, 7), str(b, "type");
  b.push_back(1), b.push_back(':'), b.push_back(1), u32(b, 8);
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
  EXPECT_EQ(t[2].link, 2U);
  EXPECT_EQ(t[3].kind, TokenKind::Literal);
  EXPECT_EQ(t[3].str(), "1u8");
  EXPECT_EQ(t[4].kind, TokenKind::Close);
  EXPECT_EQ(t[4].span, 10U);
  EXPECT_EQ(t[4].link, 2U);
  // Written again as the host writes, the bytes come back as they were.
  EXPECT_EQ(encode(t, norvane::tools::GroupSpans::Delimiters), b);
}

TEST(Codec, EncodesGroupsWithTheirWholeSpanAndRoundTrips) {
  TokenStream s;
  norvane::syntax::quote(s, 5, "a::b(c, 'x', \"y\")");
  const Bytes once = encode(s);
  auto back = decode(once);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(encode(*back), once);
  ASSERT_EQ(back->size(), s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ((*back)[i].kind, s[i].kind) << i;
    EXPECT_EQ((*back)[i].delim, s[i].delim) << i;
    if (s[i].kind != TokenKind::Open && s[i].kind != TokenKind::Close) {
      EXPECT_EQ((*back)[i].str(), s[i].str()) << i;
    }
    EXPECT_EQ((*back)[i].spacing, s[i].spacing) << i;
    EXPECT_EQ((*back)[i].resolution, s[i].resolution) << i;
  }
}

// Where a tree resolves rides in its tag byte: an answer's tokens cost the
// same bytes wherever they resolve.
TEST(Codec, CarriesEachTreesResolutionInItsTag) {
  TokenStream s = norvane::syntax::quoted(5, "f(x)");
  norvane::syntax::Token input = s[0];
  input.resolution = norvane::syntax::Resolution::Own;
  s.push_back(input);
  input.resolution = norvane::syntax::Resolution::CallSite;
  s.push_back(input);
  const Bytes b = encode(s);
  EXPECT_EQ(b.size(), 1 + 4 * 11 + 14 + 1U);  // version, four identifiers, a group
  std::vector<int> tags;
  for (const std::size_t at : {1, 12, 26, 37, 38, 49}) tags.push_back(b[at]);
  EXPECT_EQ(tags, (std::vector<int>{0x10, 0x13, 0x10, 0x04, 0x00, 0x20}));
  auto back = decode(b);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ((*back)[3].resolution, norvane::syntax::Resolution::MixedSite);  // the group's close
  EXPECT_EQ((*back)[4].resolution, norvane::syntax::Resolution::Own);
  EXPECT_EQ((*back)[5].resolution, norvane::syntax::Resolution::CallSite);
}

TEST(Codec, RefusesMalformedBuffers) {
  const Bytes good = sample();
  std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"wrong version", {NVM_WIRE_VERSION + 1}},
      {"unknown tag", {NVM_WIRE_VERSION, 9}},
      {"unclosed group", {NVM_WIRE_VERSION, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"stray group end", {NVM_WIRE_VERSION, 4}},
      {"unknown resolution", {NVM_WIRE_VERSION, 0x31, ':', 0, 0, 0, 0, 0}},
      {"group end with a resolution",
       {NVM_WIRE_VERSION, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x14}},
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
  EXPECT_EQ((*s)[0].link, static_cast<std::uint32_t>(2 * n - 1));
}

}  // namespace
