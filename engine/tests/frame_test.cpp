/*
 * Checks a failing derive at two levels. The first test calls the renderer directly and reads its
 * `compile_error!` tokens back into the same error; the second runs whole derives through
 * `expand_source` on input that does not parse as their target, expecting one diagnostic each.
 */
#include "frame.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support.hpp"

namespace {

using norvane::Derive;
using norvane::syntax::Delimiter;
using norvane::syntax::Spacing;
using norvane::syntax::TokenKind;
using norvane::syntax::TokenStream;
using norvane::testing::Diag;
using norvane::testing::expand_source;

TEST(Frame, RendersAnErrorAsEightTokenTreesAtItsTwoSpans) {
  TokenStream out;
  // The stream is flat: the brace group, one tree, takes three entries (open, literal, close), so
  // eight trees make ten tokens.
  norvane::render_error(out, {"say \"no\"", 4, 9});
  // `:` `:` `core` `:` `:` `compile_error` `!` `{` literal `}`
  ASSERT_EQ(out.size(), 10U);
  const char* texts[] = {":", ":", "core", ":", ":", "compile_error", "!"};
  // Joint on the first colon of each pair makes it `::`; entries 2 and 5 are identifiers, whose
  // spacing is not compared.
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
  // Reading back must undo the literal's escaping and recover both spans.
  const auto back = norvane::rendered_errors(norvane::syntax::range_of(out));
  ASSERT_EQ(back.size(), 1U);
  EXPECT_EQ(back[0], (norvane::syntax::Error{"say \"no\"", 4, 9}));
}

TEST(Frame, ParsesEachDeriveAsItsTargetBeforeExpanding) {
  struct Case {
    Derive derive;
    const char* input;
    Diag diag;
  };
  // Attributes and visibility are passed over, so `union` is blamed at column 10. Input that ends
  // early has no token to blame, hence 0:0.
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

}  // namespace
