/*
 * Checks how `parse_attrs` fills a record of keyed entries from a struct's attributes, and where
 * it reports what it cannot read. Most tests hand attribute text to `read`, which lexes it in
 * front of `struct S;`, parses the item and passes the item's attributes on. The record comes back
 * together with its source, which `located` needs to turn an error into line and column. The last
 * test leaves attributes out and runs one keyword directly over a list of tokens.
 */
#include "attr_parsing/attr_parsing.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support.hpp"
#include "syntax/parse.hpp"
#include "tools/print.hpp"

namespace {

namespace ap = norvane::attr_parsing;
using norvane::syntax::Path;
using norvane::syntax::Result;
using norvane::syntax::Type;
using norvane::testing::Diag;
using norvane::testing::lex_or_die;
using norvane::testing::located;

namespace kw {
// The namespace keeps the keywords apart from the entries they introduce: inside `keys()`, plain
// `via` is the member and `kw::via` the keyword.
NVM_CUSTOM_KEYWORD(via);
NVM_CUSTOM_KEYWORD(state);
NVM_CUSTOM_KEYWORD(rejection);
}  // namespace kw

// A record with keyed entries tried and merged in this order: `via`,
// `state` and, in `Keyed`, `rejection`.
struct Keyed {
  ap::Entry<Path> via;
  ap::Entry<Type> state;
  ap::Entry<Path> rejection;

  // The order of this array shows in the results. The "expected one of" message lists the names in
  // it, and when two entries are both repeated in a later attribute, the one that stands first
  // here is reported.
  std::array<ap::Key, 3> keys() {
    return {ap::keyed(kw::via, via), ap::keyed(kw::state, state),
            ap::keyed(kw::rejection, rejection)};
  }
};
// Two keys instead of three, because the lookahead words its message differently for two:
// "expected `via` or `state`", without "one of".
struct Pair {
  ap::Entry<Path> via;
  ap::Entry<Type> state;

  std::array<ap::Key, 2> keys() { return {ap::keyed(kw::via, via), ap::keyed(kw::state, state)}; }
};

// Reads the `name` attributes of `#[...] struct S;` written as `attrs`.
template <class R>
struct Read {
  // Held by pointer, so the tokens stay where they are when a `Read` is moved, and ranges into
  // them remain valid.
  std::unique_ptr<norvane::tools::LexedSource> src;
  Result<R> record;
};
template <class R>
Read<R> read(const std::string& name, const std::string& attrs) {
  // The attributes come first in the text, so columns in the expected errors count from the start
  // of `attrs`. The record starts out failed and stays so if the item does not parse.
  Read<R> r{lex_or_die(attrs + " struct S;"), norvane::syntax::fail(norvane::syntax::Error{})};
  auto item = norvane::syntax::parse_struct_item(norvane::syntax::range_of(r.src->tokens));
  EXPECT_TRUE(item) << attrs << ": " << (item ? norvane::syntax::Text() : item.error().message);
  if (item) r.record = ap::parse_attrs<R>(name, item->attrs);
  return r;
}

TEST(AttrParsing, ReadsKeyedEntriesInAnyOrderAndSeparation) {
  for (const char* attrs : {
           "#[x(via(a::B<C>), state(&'static T), rejection(::R))]",
           "#[x(rejection(::R) state(&'static T) via(a::B<C>),)]",
           "#[x(state(&'static T))] #[other(via(Z))] #[x{via(a::B<C>)}] #[x[rejection(::R)]]",
           "#[x()] #[x(via(a::B<C>), rejection(::R))] #[y::x(state(Q))] #[x(state(&'static T))]",
       }) {
    // `other` and `y::x` must be passed over: if `y::x` counted as `x`, its `state(Q)` would make
    // the later `state` a repeat.
    auto r = read<Keyed>("x", attrs);
    ASSERT_TRUE(r.record) << attrs << ": " << r.record.error().message;
    ASSERT_TRUE(r.record->via && r.record->state && r.record->rejection) << attrs;
    EXPECT_EQ(norvane::tools::to_string(r.record->via->value.tokens), "a::B<C>") << attrs;
    EXPECT_EQ(norvane::tools::to_string(r.record->state->value.tokens), "&'static T") << attrs;
    EXPECT_EQ(norvane::tools::to_string(ap::second(r.record->rejection)->tokens), "::R") << attrs;
  }
}

TEST(AttrParsing, ElementsWithoutTheAttributeGetTheDefault) {
  for (const char* attrs :
       {"", "#[doc = \"x\"] #[y(((x)) [] {})] #[x::y] #[::x(via(A))]", "#[x()]", "#[x{}]"}) {
    auto r = read<Keyed>("x", attrs);
    ASSERT_TRUE(r.record) << attrs << ": " << r.record.error().message;
    EXPECT_FALSE(r.record->via || r.record->state || r.record->rejection) << attrs;
  }
}

struct Case {
  const char* attrs;
  Diag diag;
};

// Input that ends inside a group is reported at the closing delimiter: in `#[x(via())]` that is
// column 9. In the case with both entries repeated, `state` recurs at column 28 and `via` at 38,
// and 38 is expected because merging follows the keys, not the text.
TEST(AttrParsing, ReportsEachMalformationAtItsToken) {
  //           123456789012345678901234567890123456789012
  const std::vector<Case> cases = {
      {"#[x]", {"expected attribute arguments in parentheses: #[x(...)]", "1:3", "1:3"}},
      {"#[x = \"v\"]", {"expected parentheses: #[x(...)]", "1:5", "1:5"}},
      {"#[x(via[A])]", {"expected parentheses", "1:8", "1:8"}},
      {"#[x(via{A})]", {"expected parentheses", "1:8", "1:8"}},
      {"#[x(via = A)]", {"expected parentheses", "1:9", "1:9"}},
      {"#[x(via)]", {"unexpected end of input, expected parentheses", "1:8", "1:8"}},
      {"#[x(via())]", {"unexpected end of input, expected identifier", "1:9", "1:9"}},
      {"#[x(via(A B))]", {"unexpected token, expected `)`", "1:11", "1:11"}},
      {"#[x(via(A B), state(T U))]", {"unexpected token, expected `)`", "1:11", "1:11"}},
      {"#[x(via(A B), bogus)]", {"expected one of: `via`, `state`, `rejection`", "1:15", "1:15"}},
      {"#[x(via(A),, state(T))]", {"expected one of: `via`, `state`, `rejection`", "1:12", "1:12"}},
      {"#[x(, via(A))]", {"expected one of: `via`, `state`, `rejection`", "1:5", "1:5"}},
      {"#[x(Via(A))]", {"expected one of: `via`, `state`, `rejection`", "1:5", "1:5"}},
      {"#[x((via(A)))]", {"expected one of: `via`, `state`, `rejection`", "1:5", "1:5"}},
      {"#[x(via(A), via(B))]", {"`via` specified more than once", "1:13", "1:13"}},
      // Leftovers are reported only once the whole list has been read.
      {"#[x(via(A), via(B C))]", {"`via` specified more than once", "1:13", "1:13"}},
      {"#[x(via(A), via())]", {"unexpected end of input, expected identifier", "1:17", "1:17"}},
      {"#[x(via(A))] #[x(via(B))]", {"`via` specified more than once", "1:18", "1:18"}},
      {"#[x(state(A))] #[x(via(B), state(C))]",
       {"`state` specified more than once", "1:28", "1:28"}},
      {"#[x(state(A), via(B))] #[x(state(C), via(D))]",
       {"`via` specified more than once", "1:38", "1:38"}},
      {"#[x(via)] #[x(via(A), via(B))]",
       {"unexpected end of input, expected parentheses", "1:8", "1:8"}},
  };
  for (const auto& c : cases) {
    auto r = read<Keyed>("x", c.attrs);
    ASSERT_FALSE(r.record) << c.attrs;
    EXPECT_EQ(located(*r.src, r.record.error()), c.diag) << c.attrs;
  }
}

TEST(AttrParsing, LookaheadNamesWhatItTried) {
  auto r = read<Pair>("x", "#[x(other)]");
  ASSERT_FALSE(r.record);
  EXPECT_EQ(located(*r.src, r.record.error()), (Diag{"expected `via` or `state`", "1:5", "1:5"}));
}

TEST(AttrParsing, KeywordsMatchExactlyAtTheirSpan) {
  auto src = lex_or_die("via Via r#via");
  norvane::syntax::Parser p = norvane::testing::parser_over(src->tokens);
  auto k = kw::via.parse(p);
  ASSERT_TRUE(k);
  EXPECT_EQ(norvane::testing::where(*src, (*k)->span), "1:1");
  for (const char* col : {"1:5", "1:9"}) {
    auto bad = kw::via.parse(p);
    ASSERT_FALSE(bad);
    EXPECT_EQ(located(*src, bad.error()), (Diag{"expected `via`", col, col}));
    // A keyword that does not match leaves the parser where it was, so the test steps over the
    // token itself: from `Via` at column 5 to `r#via` at 9, then to the end.
    p.advance();
  }
  auto end = kw::via.parse(p);
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().message, "unexpected end of input, expected `via`");
  EXPECT_EQ(kw::via.display, "`via`");
}

}  // namespace
