#include "syntax/quote.hpp"

#include <gtest/gtest.h>

#include "syntax/build.hpp"
#include "syntax/print.hpp"

namespace {

using namespace norvane::syntax;

TEST(Quote, WritesTemplateTokensAtTheGivenSpanAndArgumentsAtTheirOwn) {
  TokenStream name;
  Token n;
  n.kind = TokenKind::Ident;
  n.text = "AppState";
  n.len = 8;
  n.span = 42;
  name.push_back(n);
  TokenStream out;
  quote<"impl ::a::B<#name> for #name { fn f() -> Self {} }">(out, 3, {{"name", name}});
  EXPECT_EQ(to_string(out), "impl ::a::B<AppState> for AppState { fn f() -> Self {} }");
  for (const Token& t : out) EXPECT_EQ(t.span, t.str() == "AppState" ? 42U : 3U) << t.str();
}

TEST(Quote, PunctuationIsJointOnlyWhenAnotherFollowsDirectly) {
  TokenStream out;
  quote<"::a -> b : : c &#x 'a">(out, 0);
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
  quote<"a ( b [ #three ] { } ) d">(out, 0, {{"three", three}});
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
    quote<"f(#lit)">(out, 0, {{"lit", lit}});
  }
  EXPECT_EQ(to_string(out), R"(f("say \"hi\"\\"))");
}

}  // namespace
