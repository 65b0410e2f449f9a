#include "syntax/quote.hpp"

#include <gtest/gtest.h>

#include "syntax/build.hpp"
#include "tools/print.hpp"

namespace {

using namespace norvane::syntax;
using norvane::tools::to_string;

TEST(Quote, WritesTemplateTokensAtTheGivenSpanAndArgumentsAtTheirOwn) {
  TokenStream name;
  Token n;
  n.kind = TokenKind::Ident;
  n.text = "AppState";
  n.len = 8;
  n.span = 42;
  name.push_back(n);
  TokenStream out;
  quote<"impl ::a::B<#name> for #name { fn f() -> Self {} }">(out, 3, arg<"name">(name));
  EXPECT_EQ(to_string(out), "impl ::a::B<AppState> for AppState { fn f() -> Self {} }");
  for (const Token& t : out) {
    const bool bound = t.str() == "AppState";
    EXPECT_EQ(t.span, bound ? 42U : 3U) << t.str();
    // The template's own tokens resolve at the mixed site wherever they are
    // located; the bound ones as they did.
    EXPECT_EQ(t.resolution, bound ? Resolution::Own : Resolution::MixedSite) << t.str();
  }
  TokenStream own;
  quote<"Self { #name }">(own, Site::own(3), arg<"name">(name));
  for (const Token& t : own) EXPECT_EQ(t.resolution, Resolution::Own) << t.str();
}

TEST(Quote, PunctuationIsJointOnlyWhenAnotherFollowsDirectly) {
  const TokenStream x = quoted<"x">(0);
  TokenStream out;
  quote<"::a -> b : : c &#x 'a">(out, 0, arg<"x">(x));
  std::string spacing;
  for (const Token& t : out) {
    if (t.kind == TokenKind::Punct) spacing += t.spacing == Spacing::Joint ? 'J' : 'A';
  }
  // `::` joint+alone, `->` joint+alone, `: :` alone alone, `&` before a placeholder alone, `'`
  // joint
  EXPECT_EQ(spacing, "JAJAAAAJ");
}

TEST(Quote, GroupsLinkTheirDelimitersAroundSubstitutedTokens) {
  TokenStream three;
  quote<"x y z">(three, 0);
  TokenStream out;
  out.push_back(three[0]);  // the template's tokens are linked relative to where they land
  quote<"a ( b [ #three ] { } ) d">(out, 0, arg<"three">(three));
  ASSERT_EQ(out.size(), 13U);
  EXPECT_TRUE(out[2].is_open(Delimiter::Paren));
  EXPECT_EQ(out[2].link, 9U);
  EXPECT_EQ(out[11].link, 9U);
  EXPECT_TRUE(out[4].is_open(Delimiter::Bracket));
  EXPECT_EQ(out[4].link, 4U);
  EXPECT_EQ(out[8].link, 4U);
  EXPECT_EQ(out[9].link, 1U);
}

TEST(Quote, GeneratedArgumentsKeepTheirTextAlive) {
  TokenStream out;
  {
    const TokenStream lit = string_literal("say \"hi\"\\", 1);
    quote<"f(#lit)">(out, 0, arg<"lit">(lit));
  }
  EXPECT_EQ(to_string(out), R"(f("say \"hi\"\\"))");
}

TEST(Quote, BindsPlaceholdersByNameWhateverTheOrderOfTheBindings) {
  const TokenStream a = quoted<"a">(1);
  const TokenStream b = quoted<"b">(2);
  const TokenStream out = quoted<"#b #a #b">(0, arg<"a">(a), arg<"b">(b));
  EXPECT_EQ(to_string(out), "b a b");
  EXPECT_EQ(out[0].span, 2U);
  EXPECT_EQ(out[1].span, 1U);
}

}  // namespace
