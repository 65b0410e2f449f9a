#include "driver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support.hpp"
#include "syntax/quote.hpp"

namespace {

using norvane::Derive;
using norvane::syntax::Delimiter;
using norvane::syntax::Spacing;
using norvane::syntax::TokenKind;
using norvane::syntax::TokenStream;
using norvane::testing::Diag;
using norvane::testing::expand_source;
using norvane::testing::repeat;

TEST(Error, RendersAnErrorAsEightTokenTreesAtItsTwoSpans) {
  TokenStream out;
  norvane::syntax::render_error(out, {norvane::syntax::Text("say \"no\""), 4, 9});
  // `:` `:` `core` `:` `:` `compile_error` `!` `{` literal `}`
  ASSERT_EQ(out.size(), 10U);
  const char* texts[] = {":", ":", "core", ":", ":", "compile_error", "!"};
  const Spacing spacing[] = {Spacing::Joint, Spacing::Alone, Spacing::Alone, Spacing::Joint,
                             Spacing::Alone, Spacing::Alone, Spacing::Alone};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(out[i].str(), texts[i]) << i;
    EXPECT_EQ(out[i].span, 4U) << i;
    if (out[i].kind == TokenKind::Punct) {
      EXPECT_EQ(out[i].spacing, spacing[i]) << i;
    }
  }
  EXPECT_EQ(out[2].kind, TokenKind::Ident);
  EXPECT_TRUE(out[7].is_open(Delimiter::Brace));
  EXPECT_EQ(out[7].group_span, 9U);
  EXPECT_EQ(out[8].kind, TokenKind::Literal);
  EXPECT_EQ(out[8].str(), R"("say \"no\"")");
  EXPECT_EQ(out[8].span, 9U);
  EXPECT_EQ(out[9].kind, TokenKind::Close);
  const auto back = norvane::tools::rendered_errors(norvane::syntax::range_of(out));
  ASSERT_EQ(back.size(), 1U);
  EXPECT_EQ(back[0], (norvane::syntax::Error{norvane::syntax::Text("say \"no\""), 4, 9}));
}

TEST(Driver, ParsesEachDeriveAsItsTargetBeforeExpanding) {
  struct Case {
    Derive derive;
    const char* input;
    Diag diag;
  };
  const Case cases[] = {
      {Derive::TypedPath, "enum E { A }", {"expected `struct`", "1:1", "1:1"}},
      {Derive::TypedPath, "#[a] pub union U { a: u8 }", {"expected `struct`", "1:10", "1:10"}},
      {Derive::FromRef, "struct S { a: A };", {"unexpected token", "1:18", "1:18"}},
      {Derive::FromRef, "struct", {"unexpected end of input, expected identifier", "0:0", "0:0"}},
      {Derive::FromRequest, "union U { a: u8 } fn f() {}", {"unexpected token", "1:19", "1:19"}},
  };
  for (const auto& c : cases) {
    const auto x = expand_source(c.derive, c.input);
    EXPECT_TRUE(x.expansion.failed) << c.input;
    ASSERT_EQ(x.diags().size(), 1U) << c.input;
    EXPECT_EQ(x.diags()[0], c.diag) << c.input;
  }
}

// Past the levels that any thread's stack takes, a derive runs again on a
// stack of its own, up to the grammar's limit.
TEST(Driver, ExpandsTypesNestedUpToTheLimitsOnAStackOfItsOwn) {
  const std::vector<std::string> fine = {
      repeat("Option<", 300) + "u8" + repeat(">", 300),
      // With the struct's braces, as many groups as the input may nest.
      repeat("(", 4095) + "u8" + repeat(")", 4095),
      // Two levels each, and one for the `u8`: the grammar's last level.
      repeat("Vec<", 4095) + "u8" + repeat(">", 4095),
      repeat("&", 8191) + "u8",
  };
  for (const std::string& type : fine) {
    const std::string written =
        norvane::tools::to_string(norvane::syntax::range_of(norvane::testing::Source(type).tokens));
    for (const Derive d : {Derive::FromRef, Derive::FromRequestParts}) {
      const auto x = expand_source(d, "struct S { a: " + type + " }");
      EXPECT_FALSE(x.expansion.failed) << type.substr(0, 20) << ": " << x.text().substr(0, 200);
      // The implementation is for the type as written.
      if (d == Derive::FromRef) {
        EXPECT_NE(x.text().find(written), std::string::npos) << type.substr(0, 20);
      }
    }
  }

  // Inside an invisible group of generic arguments too: the type that a
  // thread's stack cannot take is a type on the deep stack, not an
  // expression, so the field is optional.
  const auto optional = expand_source(Derive::FromRequestParts,
                                      "struct S { a: Option<(@ " + repeat("&", 300) + "u8 @)> }");
  EXPECT_NE(optional.text().find(".ok().map("), std::string::npos)
      << optional.text().substr(0, 400);

  // One level more is an error at the token that would open it, however much
  // deeper the input goes.
  const std::string col = std::to_string(15 + 4 * 4096);  // the `u8`
  const auto past =
      expand_source(Derive::FromRequestParts,
                    "struct S { a: " + repeat("Vec<", 4096) + "u8" + repeat(">", 4096) + " }");
  EXPECT_EQ(past.diags(), (std::vector<Diag>{{"nesting too deep", "1:" + col, "1:" + col}}));
  // Every way the grammar nests, well past the limit, on the deep stack.
  for (const std::string& type : norvane::testing::nested_types(20000)) {
    const auto x = expand_source(Derive::TypedPath, "struct S { a: " + type + " }");
    ASSERT_EQ(x.diags().size(), 1U) << type.substr(0, 20);
    EXPECT_EQ(x.diags()[0].message, "nesting too deep") << type.substr(0, 20);
  }
}

// A malformed template is the engine's fault: the derive whose answer it
// wrote into, directly or through a piece bound into another template,
// answers with an internal error and no tokens, whatever else it wrote; the
// next derive starts clean.
TEST(Driver, AMalformedTemplateMakesTheWholeDeriveAnInternalError) {
  using norvane::syntax::Item;
  using norvane::syntax::Result;
  const norvane::testing::Source src("struct S;");
  const norvane::Expander writes_a_hole = [](const Item&) -> Result<TokenStream> {
    TokenStream out = norvane::syntax::quoted(0, "struct A;");
    norvane::syntax::quote(out, 0, "struct #name;");
    return out;
  };
  const norvane::Expander binds_a_piece = [](const Item&) -> Result<TokenStream> {
    const TokenStream piece = norvane::syntax::quoted(0, "f(");
    return norvane::syntax::quoted(0, "struct A { #piece }",
                                   {norvane::syntax::arg("piece", piece)});
  };
  const std::pair<norvane::Expander, std::string_view> cases[] = {
      {writes_a_hole, "malformed code template: a placeholder has no binding"},
      {binds_a_piece, "malformed code template: it does not lex"},
  };
  for (const auto& [expander, message] : cases) {
    const norvane::Expansion e =
        norvane::expand_with(src.all(), norvane::ParseTarget::AnyItem, expander);
    EXPECT_EQ(e.internal_error, message);
    EXPECT_TRUE(e.tokens.empty()) << norvane::tools::to_string(e.tokens);
    EXPECT_FALSE(e.failed);
  }
  const auto x = expand_source(Derive::FromRef, "struct S { a: A }");
  EXPECT_TRUE(x.expansion.internal_error.empty()) << x.expansion.internal_error;
  EXPECT_FALSE(x.expansion.tokens.empty());
}

}  // namespace
