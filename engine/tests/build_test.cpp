#include "syntax/build.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support.hpp"
#include "syntax/literal.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace {

using namespace norvane::syntax;
using norvane::testing::Source;
using norvane::tools::to_string;

TEST(Build, MemberNamesAFieldByItsNameOrItsPosition) {
  const Source named("struct S { a: A, r#b: B }");
  const Source tuple("struct S(A, #[x] pub B);");
  auto n = parse_struct_item(named.all());
  auto t = parse_struct_item(tuple.all());
  ASSERT_TRUE(n && t);
  const TokenStream a = member(n->fields.fields[0], 0);
  const TokenStream b = member(n->fields.fields[1], 1);
  const TokenStream one = member(t->fields.fields[1], 1);
  EXPECT_EQ(to_string(a) + " " + to_string(b) + " " + to_string(one), "a r#b 1");
  EXPECT_EQ(named.at(b[0].span), "1:18");
  EXPECT_EQ(tuple.at(one[0].span), "1:13");  // the field's first token, its attribute
}

// The item's name resolves at the mixed site, where the compiler reports no
// use of a deprecated item, unless the macro's edition reads it as a keyword
// there: then it keeps its own resolution, and the implementation allows
// the lint.
TEST(Build, TheItemsNameResolvesAtTheMixedSiteUnlessItIsAKeywordThere) {
  struct Case {
    Ident name;
    Resolution resolution;
    const char* allow;
  };
  const std::vector<Case> cases = {
      {{"OldState", false, 3}, Resolution::MixedSite, ""},
      {{"gen", false, 3}, Resolution::MixedSite, ""},
      {{"async", true, 3}, Resolution::MixedSite, ""},
      {{"async", false, 3}, Resolution::Own, "#[allow(deprecated)]"},
      {{"try", false, 3}, Resolution::Own, "#[allow(deprecated)]"},
  };
  for (const Case& c : cases) {
    const Token name = item_name(c.name);
    EXPECT_EQ(name.str(), c.name.text);
    EXPECT_EQ(name.raw, c.name.raw);
    EXPECT_EQ(name.span, 3U);
    EXPECT_EQ(name.resolution, c.resolution) << c.name.text;
    EXPECT_EQ(to_string(allow_deprecated(name)), c.allow) << c.name.text;
  }
}

TEST(Build, SeparatedPutsTheSeparatorBetweenItemsOnly) {
  const List<TokenStream> none;
  const List<TokenStream> three = {quoted(1, "a"), quoted(2, "b<c>"), quoted(3, "d")};
  EXPECT_EQ(to_string(separated(none, ',', 0)), "");
  EXPECT_EQ(to_string(separated({three[0]}, ',', 0)), "a");
  const TokenStream list = separated(three, '+', 7);
  EXPECT_EQ(to_string(list), "a + b<c> + d");
  EXPECT_EQ(list[1].span, 7U);
}

// A generated stream's text is shared, not copied, by the streams it is
// appended to or copied into: each holder keeps it alive whatever becomes of
// the others.
TEST(Build, OwnedTextLivesAsLongAsAnyStreamHoldingIt) {
  const std::string literal = R"("a text too long to be kept inline")";
  TokenStream twice;
  TokenStream copy;
  {
    TokenStream lit = string_literal("a text too long to be kept inline", 1);
    twice.append(lit);
    twice.append(lit);
    copy = lit;
    lit = TokenStream{};
  }
  EXPECT_EQ(to_string(twice), literal + " " + literal);
  twice = TokenStream{};
  TokenStream moved = std::move(copy);
  copy = moved;
  moved = TokenStream{};
  EXPECT_EQ(to_string(copy), literal);

  // Appended to itself, a stream grows while it is being read: its tokens
  // and its texts are taken before they move.
  copy.append(copy);
  copy.append(copy);
  EXPECT_EQ(to_string(copy), literal + " " + literal + " " + literal + " " + literal);
  append(copy, range_of(copy));
  ASSERT_EQ(copy.size(), 8U);
  EXPECT_EQ(copy[7].str(), literal);
}

// A fresh name is its base unless an identifier of that text was added,
// else the base with the first number no identifier added carries.
TEST(Build, FreshNamesSkipEveryNumberTaken) {
  struct Case {
    const char* tokens;
    const char* name;
  };
  const Case cases[] = {
      {"S0 S1 Sx s", "S"},       {"S", "S0"},
      {"a::S<S0, S2>", "S1"},    {"r#S S0 S01 S1x S1", "S2"},
      {"S (@ S0 @) [S1]", "S2"}, {"'S S0", "S"},
  };
  for (const Case& c : cases) {
    const Source src(c.tokens);
    InputNames names;
    names.add(src.all());
    const TokenStream name = names.fresh("S");
    EXPECT_EQ(to_string(name), c.name) << c.tokens;
    EXPECT_EQ(name[0].span, kCallSite) << c.tokens;
  }
  // The parameter's own name does not count where it is written under the new one.
  const Source bounds("From<U> + Into<S>");
  InputNames names;
  names.add(bounds.all(), "S");
  names.add(Ident{.text = "U", .raw = false, .span = kCallSite});
  EXPECT_EQ(to_string(names.fresh("S")), "S");
  EXPECT_EQ(to_string(names.fresh("U")), "U0");
}

TEST(Build, StringLiteralsEscapeWhatRustReadsInThemSpecially) {
  // The characters that change the direction of text are written as escapes
  // (rustc refuses them raw in a literal); their neighbours stay as they are.
  const std::string text =
      "a\"\\\n\r\t" + std::string(1, '\0') +
      "\u202a\u202b\u202c\u202d\u202e|\u2066\u2067\u2068\u2069|\u2029\u202f\u2065\u206a\u00e9";
  const TokenStream lit = string_literal(text, 1);
  ASSERT_EQ(lit.size(), 1U);
  EXPECT_EQ(lit[0].str(),
            "\"a\\\"\\\\\\n\\r\\t\\0"
            "\\u{202a}\\u{202b}\\u{202c}\\u{202d}\\u{202e}|\\u{2066}\\u{2067}\\u{2068}\\u{2069}|"
            "\u2029\u202f\u2065\u206a\u00e9\"");
  auto value = string_literal_value(lit[0]);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, text);
}

TEST(Literal, StringValuesResolveEveryEscapeAndTakeRawStringsAsTheyAre) {
  struct Case {
    const char* literal;
    std::string value;
  };
  const Case cases[] = {
      {R"("/users/:id")", "/users/:id"},
      {R"("a\nb\r\t\\\0\'\"")", std::string("a\nb\r\t\\\0'\"", 9)},
      {R"("\x41\x7f\u{e9}\u{1F600}\u{1_0}")", "A\x7f\xc3\xa9\xf0\x9f\x98\x80\x10"},
      {"\"a\\\n   b\"", "ab"},
      {R"(r"\n{x}")", "\\n{x}"},
      {R"##(r#"say "hi""#)##", "say \"hi\""},
      {"\"\"", ""},
  };
  for (const Case& c : cases) {
    const Source src(c.literal);
    ASSERT_EQ(src.tokens.size(), 1U) << c.literal;
    EXPECT_TRUE(is_string_literal(src.tokens[0])) << c.literal;
    auto v = string_literal_value(src.tokens[0]);
    ASSERT_TRUE(v) << c.literal;
    EXPECT_EQ(*v, c.value) << c.literal;
  }
  for (const char* other : {R"(b"x")", "'x'", "1", R"("x"suffix)", R"(c"x")", "x"}) {
    const Source src(other);
    EXPECT_FALSE(is_string_literal(src.tokens[0])) << other;
    auto v = string_literal_value(src.tokens[0]);
    ASSERT_FALSE(v) << other;
    EXPECT_EQ(src.error(v.error()), "1:1 expected string literal") << other;
  }
}

}  // namespace
