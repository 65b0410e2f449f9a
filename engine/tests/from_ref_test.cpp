#include "from_ref.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"

namespace {

using norvane::Derive;
using norvane::testing::Diag;
using norvane::testing::expand_source;
using norvane::testing::where;

std::string impl(const std::string& state, const std::string& ty, const std::string& body) {
  return "#[allow(clippy::clone_on_copy, clippy::clone_on_ref_ptr)] impl "
         "::norvane::extract::FromRef<" +
         state + "> for " + ty + " { fn from_ref(state: &" + state + ") -> Self { " + body + " } }";
}

struct OutputCase {
  const char* input;
  std::string output;
};

TEST(FromRef, WritesOneImplementationPerFieldInOrder) {
  const std::vector<OutputCase> cases = {
      {"struct S { a: A, b: B }",
       impl("S", "A", "state.a.clone()") + " " + impl("S", "B", "state.b.clone()")},
      {"pub struct S { pub name: &'static str }", impl("S", "&'static str", "state.name")},
      {"struct S { m: &'a mut T }", impl("S", "&'a mut T", "state.m")},
      {"struct S(&'static str);", impl("S", "&'static str", "state.0.clone()")},
      {"struct S(#[from_ref(skip)] A, pub(crate) B);", impl("S", "B", "state.1.clone()")},
      {"struct S { a: (&'static str) }", impl("S", "(&'static str)", "state.a.clone()")},
      {"struct S { r#type: Vec<u8> }", impl("S", "Vec<u8>", "state.r#type.clone()")},
      {"struct S where u8: Copy { a: A }", impl("S", "A", "state.a.clone()")},
      {"struct S;", ""},
      {"struct S {}", ""},
      {"struct S();", ""},
      {"struct S<> { a: A }", impl("S", "A", "state.a.clone()")},
      {"struct S { #[from_ref(skip)] a: A, #[from_ref(skip, skip)] b: B }", ""},
      {"#[from_ref(skip)] struct S { a: A }", impl("S", "A", "state.a.clone()")},
      {"struct S { #[from_ref()] #[doc = \"x\"] #[other(skip)] a: A }",
       impl("S", "A", "state.a.clone()")},
      {"struct S { #[from_ref[skip]] a: A, #[from_ref{skip}] b: B, #[from_ref(skip,)] c: C }", ""},
      {"struct S { #[from_ref(skip skip)] a: A }", ""},
  };
  for (const auto& c : cases) {
    const auto x = expand_source(Derive::FromRef, c.input);
    EXPECT_FALSE(x.expansion.failed) << c.input;
    EXPECT_EQ(x.text(), c.output) << c.input;
  }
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

struct ErrorCase {
  const char* input;
  std::vector<Diag> diags;
  bool failed;  // the whole derive failed, rather than one field
  std::string output = "";
};

TEST(FromRef, ReportsErrorsAtTheirTokens) {
  const std::string impl_b = impl("S", "B", "state.b.clone()");
  const std::vector<ErrorCase> cases = {
      {"struct S<T> { a: T }",
       {{"`#[derive(FromRef)]` doesn't support generics", "1:9", "1:11"}},
       true},
      {"struct S<'a, const N: usize> { #[from_ref] a: &'a str }",
       {{"`#[derive(FromRef)]` doesn't support generics", "1:9", "1:28"}},
       true},
      {"enum S { A }", {{"expected `struct`", "1:1", "1:1"}}, true},
      {"#[doc = \"x\"] pub(crate) union S { a: u8 }",
       {{"expected `struct`", "1:25", "1:25"}},
       true},
      {"struct S { a: A } struct T;", {{"unexpected token", "1:19", "1:19"}}, true},
      {"struct S { #[from_ref] a: A, b: B }",
       {{"expected attribute arguments in parentheses: #[from_ref(...)]", "1:14", "1:14"}},
       false,
       impl_b},
      {"struct S { #[from_ref = 1] a: A, b: B }",
       {{"expected parentheses: #[from_ref(...)]", "1:23", "1:23"}},
       false,
       impl_b},
      {"struct S { #[from_ref(ignore)] a: A, b: B }",
       {{"expected `skip`", "1:23", "1:23"}},
       false,
       impl_b},
      {"struct S { #[from_ref(Skip)] a: A, b: B }",
       {{"expected `skip`", "1:23", "1:23"}},
       false,
       impl_b},
      {"struct S { #[from_ref(,skip)] a: A, b: B }",
       {{"expected `skip`", "1:23", "1:23"}},
       false,
       impl_b},
      {"struct S { #[from_ref(skip,,)] a: A, b: B }",
       {{"expected `skip`", "1:28", "1:28"}},
       false,
       impl_b},
      {"struct S { #[from_ref((skip))] a: A, b: B }",
       {{"expected `skip`", "1:23", "1:23"}},
       false,
       impl_b},
      {"struct S { #[from_ref(skip)] #[from_ref(skip)] a: A, b: B }",
       {{"`skip` specified more than once", "1:41", "1:41"}},
       false,
       impl_b},
      // Several faulty fields: one rendering each, in field order, between the other fields.
      {"struct S { #[from_ref(x)] a: A, b: B, #[from_ref(y)] c: C }",
       {{"expected `skip`", "1:23", "1:23"}, {"expected `skip`", "1:50", "1:50"}},
       false,
       "::core::compile_error! { \"expected `skip`\" } " + impl_b +
           " ::core::compile_error! { \"expected `skip`\" }"},
      // The first of two faulty attributes on one field is the only one read.
      {"struct S { #[from_ref(x)] #[from_ref] a: A }",
       {{"expected `skip`", "1:23", "1:23"}},
       false,
       "::core::compile_error! { \"expected `skip`\" }"},
  };
  for (const auto& c : cases) {
    const auto x = expand_source(Derive::FromRef, c.input);
    EXPECT_EQ(x.diags(), c.diags) << c.input;
    EXPECT_EQ(x.expansion.failed, c.failed) << c.input;
    if (!c.output.empty()) {
      if (c.output.starts_with("::")) {
        EXPECT_EQ(x.text(), c.output) << c.input;
      } else {
        EXPECT_TRUE(x.text().ends_with(c.output)) << c.input << "\n" << x.text();
      }
    }
  }
}

}  // namespace
