#include "from_ref/from_ref.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"

namespace {

using norvane::Derive;
using norvane::testing::Diag;
using norvane::testing::expand_source;
using norvane::testing::where;

// Which fields' bodies clone: "c" for a clone, "=" for a copy, in field order.
std::string bodies(const norvane::testing::Expanded& x) {
  std::string out;
  const auto& t = x.expansion.tokens;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].is_ident("Self") && t[i + 1].is_open(norvane::syntax::Delimiter::Brace)) {
      const std::size_t close = i + 1 + t[i + 1].link;
      bool clones = false;
      for (std::size_t k = i + 2; k < close; ++k) clones = clones || t[k].is_ident("clone");
      out += clones ? 'c' : '=';
    }
  }
  return out;
}

TEST(FromRef, CopiesEveryFieldOfReferenceTypeAndClonesTheOthers) {
  struct Case {
    const char* input;
    const char* bodies;
  };
  // `(@ ... @)` is an invisible group, as a macro's `$t:ty` leaves behind.
  const Case cases[] = {
      {"struct S { a: &'static str, b: &'a mut T, c: A }", "==c"},
      {"struct S { a: (&'static str), b: ((&T)), c: (A) }", "==c"},
      {"struct S { a: (@ &'static str @), b: (@ (@ A @) @), c: ((@ &T @)) }", "=c="},
      {"struct S(&'static str, (&u8), (@ &u8 @), A, (A,));", "===cc"},
      {"struct S { a: &'static str, #[from_ref(skip)] b: &u8, c: &u8 }", "=="},
  };
  for (const auto& c : cases) {
    const auto x = expand_source(Derive::FromRef, c.input);
    EXPECT_FALSE(x.expansion.failed) << c.input;
    EXPECT_EQ(bodies(x), c.bodies) << c.input << "\n" << x.text();
  }
  // As deep as groups may nest, which the engine expands on a stack of its own.
  const std::string open(4000, '(');
  const std::string close(4000, ')');
  const auto deep = expand_source(Derive::FromRef, "struct S { a: " + open + "&u8" + close +
                                                       ", b: " + open + "A," + close + " }");
  EXPECT_FALSE(deep.expansion.failed);
  EXPECT_EQ(bodies(deep), "=c");
}

TEST(FromRef, TemplateTokensTakeTheSpanOfTheFieldType) {
  const auto x = expand_source(Derive::FromRef, "struct App {\n  db: Pool<u8>,\n}");
  // Everything sits at the type's first token (2:7) except the state, the
  // rest of the type and the field name, which keep their own spans.
  std::vector<std::string> own;
  for (const auto& t : x.expansion.tokens) {
    const std::string w = where(*x.src, t.span);
    if (w != "2:7") own.push_back(std::string(t.str()) + "@" + w);
  }
  EXPECT_EQ(own, (std::vector<std::string>{"App@1:8", "<@2:11", "u8@2:12", ">@2:14", "App@1:8",
                                           "db@2:3"}));
}

TEST(FromRef, APositionTakesTheSpanOfTheFieldsFirstToken) {
  const auto x =
      expand_source(Derive::FromRef, "struct T(\n  #[doc = \"d\"] A,\n  pub(crate) B,\n  C,\n);");
  std::vector<std::string> positions;
  for (const auto& t : x.expansion.tokens) {
    if (t.kind == norvane::syntax::TokenKind::Literal)
      positions.push_back(std::string(t.str()) + "@" + where(*x.src, t.span));
  }
  EXPECT_EQ(positions, (std::vector<std::string>{"0@2:3", "1@3:3", "2@4:3"}));
}

// What a derive wrote, in order: "I" for an implementation, "E" for a
// rendered error.
std::string shape(const norvane::testing::Expanded& x) {
  std::string out;
  for (const auto& t : x.expansion.tokens) {
    if (t.is_ident("impl")) out += 'I';
    if (t.is_ident("compile_error")) out += 'E';
  }
  return out;
}

struct ErrorCase {
  const char* input;
  std::vector<Diag> diags;
  bool failed;  // the whole derive failed, rather than one field
  const char* shape = "EI";
};

TEST(FromRef, ReportsErrorsAtTheirTokens) {
  const std::vector<ErrorCase> cases = {
      {"struct S<T> { a: T }",
       {{"`#[derive(FromRef)]` doesn't support generics", "1:9", "1:11"}},
       true},
      {"struct S<'a, const N: usize> { #[from_ref] a: &'a str }",
       {{"`#[derive(FromRef)]` doesn't support generics", "1:9", "1:28"}},
       true},
      {"struct S { a: A } struct T;", {{"unexpected token", "1:19", "1:19"}}, true},
      {"struct S { #[from_ref] a: A, b: B }",
       {{"expected attribute arguments in parentheses: #[from_ref(...)]", "1:14", "1:14"}},
       false},
      {"struct S { #[from_ref = 1] a: A, b: B }",
       {{"expected parentheses: #[from_ref(...)]", "1:23", "1:23"}},
       false},
      {"struct S { #[from_ref(ignore)] a: A, b: B }", {{"expected `skip`", "1:23", "1:23"}}, false},
      {"struct S { #[from_ref(Skip)] a: A, b: B }", {{"expected `skip`", "1:23", "1:23"}}, false},
      {"struct S { #[from_ref(,skip)] a: A, b: B }", {{"expected `skip`", "1:23", "1:23"}}, false},
      {"struct S { #[from_ref(skip,,)] a: A, b: B }", {{"expected `skip`", "1:28", "1:28"}}, false},
      {"struct S { #[from_ref((skip))] a: A, b: B }", {{"expected `skip`", "1:23", "1:23"}}, false},
      {"struct S { #[from_ref(skip)] #[from_ref(skip)] a: A, b: B }",
       {{"`skip` specified more than once", "1:41", "1:41"}},
       false},
      // Several faulty fields: one rendering each, in field order, between the other fields.
      {"struct S { #[from_ref(x)] a: A, b: B, #[from_ref(y)] c: C }",
       {{"expected `skip`", "1:23", "1:23"}, {"expected `skip`", "1:50", "1:50"}},
       false,
       "EIE"},
      // The first of two faulty attributes on one field is the only one read.
      {"struct S { #[from_ref(x)] #[from_ref] a: A }",
       {{"expected `skip`", "1:23", "1:23"}},
       false,
       "E"},
  };
  for (const auto& c : cases) {
    const auto x = expand_source(Derive::FromRef, c.input);
    EXPECT_EQ(x.diags(), c.diags) << c.input;
    EXPECT_EQ(x.expansion.failed, c.failed) << c.input;
    EXPECT_EQ(shape(x), c.failed ? "E" : c.shape) << c.input << "\n" << x.text();
  }
}

}  // namespace
