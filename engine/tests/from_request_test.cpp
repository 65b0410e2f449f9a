#include "from_request/check.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "support.hpp"
#include "syntax/parse.hpp"

namespace {

using norvane::Derive;
using norvane::from_request::State;
using norvane::testing::Diag;
using norvane::testing::expand_source;
using norvane::testing::Source;
using norvane::testing::where;

// One input, and the one error its derive must report.
struct DiagCase {
  Derive derive;
  const char* input;
  Diag diag;
};

void expect_one_diag(std::span<const DiagCase> cases) {
  for (const auto& c : cases) {
    const auto x = expand_source(c.derive, c.input);
    EXPECT_EQ(x.diags(), std::vector<Diag>{c.diag}) << c.input;
  }
}

norvane::syntax::Item parse(const Source& src) {
  auto item = norvane::syntax::parse_item(src.all());
  EXPECT_TRUE(item.has_value());
  return *item;
}

std::string describe(const State& s) {
  switch (s.kind()) {
    case State::Kind::Custom:
      return "Custom(" + norvane::tools::to_string(s.print()) + ")";
    case State::Kind::Generic:
      return "Generic(" + norvane::tools::to_string(s.print()) + ")";
    case State::Kind::Ambiguous:
      return "Ambiguous";
  }
  return "?";
}

TEST(FromRequest, ResolvesTheStateType) {
  struct Case {
    const char* input;
    const char* state;
  };
  const Case cases[] = {
      {"struct S { a: State<App>, b: State<App> }", "Custom(App)"},
      {"struct S { a: State<A>, b: State<B> }", "Ambiguous"},
      // Candidates written alike count once, however many there are.
      {"struct S { a: State<A>, b: State<A>, c: State<A>, d: State<B>, e: State<C> }", "Ambiguous"},
      {"struct S { a: State<App>, b: self::State<self::App> }", "Ambiguous"},
      {"struct S { a: State<A>, #[from_request(via(State))] b: B }", "Ambiguous"},
      {"struct S { #[from_request(via(State))] b: B, c: norvane::extract::State<B> }", "Custom(B)"},
      {"#[from_request(state(App))] struct S { a: State<A>, b: State<B> }", "Custom(App)"},
      {"struct S { a: u8, b: &State<A>, c: Option<State<A>>, d: State, e: State<A, B> }",
       "Generic(S)"},
      {"struct S(State<'a>, State<N = 3>, State<Vec<u8> >);", "Custom(Vec<u8>)"},
      {"struct S { a: State<Vec<u8>>, b: State<Vec<u8> > }", "Custom(Vec<u8>)"},
      {"struct S { a: State<(@ App @)>, b: State<App> }", "Custom(App)"},
      // A path type with a qualified self counts by the path after it.
      {"struct S { a: <P as Types>::State<App>, b: <P>::State<App> }", "Custom(App)"},
      {"struct S { a: <State<A> as Types>::Other }", "Generic(S)"},
      {"#[from_request(via(State))] struct App { a: State<App> }", "Custom(App)"},
      {"#[from_request(via(extract::State))] struct App;", "Custom(App)"},
      {"#[from_request(via(state))] struct App;", "Generic(S)"},
      // A field attribute that cannot be read says nothing about the state.
      {"struct S { #[from_request(nonsense)] a: A, b: State<B> }", "Custom(B)"},
      {"struct S;", "Generic(S)"},
  };
  for (const auto& c : cases) {
    const Source src(c.input);
    const auto item = parse(src);
    const auto input = norvane::from_request::read_input(item);
    ASSERT_TRUE(input.container.has_value()) << c.input;
    EXPECT_EQ(describe(norvane::from_request::struct_state(*input.container, item.ident,
                                                           item.fields, input.fields)),
              c.state)
        << c.input;
  }
}

TEST(FromRequest, ResolvesAnEnumsStateFromItsAttributeAlone) {
  struct Case {
    const char* input;
    const char* state;
  };
  const Case cases[] = {
      {"#[from_request(via(State))] enum E { A(State<X>) }", "Custom(E)"},
      {"#[from_request(via(Json))] enum E { A(State<X>) }", "Generic(S)"},
      {"#[from_request(via(State), state(X))] enum E {}", "Custom(X)"},
  };
  for (const auto& c : cases) {
    const Source src(c.input);
    const auto item = parse(src);
    const auto input = norvane::from_request::read_input(item);
    ASSERT_TRUE(input.container.has_value()) << c.input;
    EXPECT_EQ(describe(norvane::from_request::enum_state(*input.container, item.ident)), c.state)
        << c.input;
  }
}

// The container, each field, each variant and each field inside a variant
// have a record of their own, and an unreadable element's error is kept for
// the check that meets it. (That nothing else reads attributes, the include
// graph test checks.)
TEST(FromRequest, ReadsEachElementsAttributesIntoItsOwnRecord) {
  struct Case {
    const char* input;
    std::size_t fields;
    std::size_t variants;
    std::size_t unreadable;
  };
  const Case cases[] = {
      {"struct S;", 0, 0, 0},
      {"struct S { a: State<A>, #[from_request(via(Extension))] b: B, c: C }", 3, 0, 0},
      {"#[from_request(via(Form))] struct S(#[from_request(nonsense)] A, B);", 2, 0, 1},
      {"#[from_request(via(Json))] enum E { #[from_request(x)] A(u8, u8), B { c: u8 }, D }", 0, 3,
       1},
  };
  for (const auto& c : cases) {
    const Source src(c.input);
    const auto item = parse(src);
    const auto input = norvane::from_request::read_input(item);
    EXPECT_EQ(input.fields.size(), c.fields) << c.input;
    EXPECT_EQ(input.variants.size(), c.variants) << c.input;
    std::size_t unreadable = 0;
    for (const auto& f : input.fields) unreadable += f.attrs ? 0 : 1;
    for (const auto& v : input.variants) {
      unreadable += v.attrs ? 0 : 1;
      for (const auto& f : v.fields) unreadable += f.attrs ? 0 : 1;
    }
    EXPECT_EQ(unreadable, c.unreadable) << c.input;
  }
}

TEST(FromRequest, TellsOptionalAndFallibleFieldsByTheirLastSegment) {
  struct Case {
    const char* type;
    bool optional;
    bool fallible;
  };
  const Case cases[] = {
      {"Option<Query<P>>", true, false},  {"std::option::Option<T>", true, false},
      {"other::Option<T>", true, false},  {"Option<'a>", false, false},
      {"Option<T, U>", false, false},     {"Option", false, false},
      {"&Option<T>", false, false},       {"Result<Json<T>, E>", false, true},
      {"io::Result<T>", false, false},    {"Result<'a, E>", false, false},
      {"(@ Option<T> @)", true, false},   {"<P as Types>::Option<u8>", true, false},
      {"<P>::Result<T, E>", false, true}, {"<Option<T> as Tr>::X", false, false},
  };
  for (const auto& c : cases) {
    const Source src(std::string("struct S { f: ") + c.type + " }");
    const auto item = parse(src);
    ASSERT_FALSE(item.fields.fields.empty()) << c.type;
    const auto& ty = item.fields.fields[0].ty;
    EXPECT_EQ(norvane::from_request::peel_option(ty).has_value(), c.optional) << c.type;
    EXPECT_EQ(norvane::from_request::peel_result_ok(ty).has_value(), c.fallible) << c.type;
  }
}

// The container's keys may come in any order, with or without commas.
TEST(FromRequest, ReadsTheContainerKeysInAnyOrder) {
  const char* spellings[] = {
      "#[from_request(via(Json), rejection(R), state(App))]",
      "#[from_request(state(App) rejection(R) via(Json))]",
      "#[from_request(rejection(R),)] #[from_request()] #[from_request(via(Json), state(App),)]",
  };
  std::string first;
  for (const char* attrs : spellings) {
    const auto x = expand_source(Derive::FromRequest, std::string(attrs) + " struct S;");
    EXPECT_FALSE(x.expansion.failed) << attrs << "\n" << x.text();
    if (first.empty()) first = x.text();
    EXPECT_EQ(x.text(), first) << attrs;
  }
}

TEST(FromRequest, MergesAttributesKeyByKeyInOrder) {
  const DiagCase cases[] = {
      {Derive::FromRequest,
       "#[from_request(via(A), via(B))]\nstruct S;",
       {"`via` specified more than once", "1:24", "1:24"}},
      {Derive::FromRequest,
       "#[from_request(via(A))]\n#[from_request(via(B))]\nstruct S;",
       {"`via` specified more than once", "2:16", "2:16"}},
      // `via` is merged before `state`.
      {Derive::FromRequest,
       "#[from_request(state(X), via(A))]\n#[from_request(state(Y), via(B))]\nstruct S;",
       {"`via` specified more than once", "2:26", "2:26"}},
      {Derive::FromRequest,
       "#[from_request(state(X))]\n#[from_request(via(A), state(Y))]\nstruct S;",
       {"`state` specified more than once", "2:24", "2:24"}},
      {Derive::FromRequest,
       "struct S {\n  #[from_request(via(A))]\n  #[from_request(via(B))]\n  a: A,\n}",
       {"`via` specified more than once", "3:18", "3:18"}},
      {Derive::FromRequest,
       "#[from_request(, via(A))]\nstruct S;",
       {"expected one of: `via`, `rejection`, `state`", "1:16", "1:16"}},
      {Derive::FromRequest,
       "#[from_request(via(A), (x))]\nstruct S;",
       {"expected one of: `via`, `rejection`, `state`", "1:24", "1:24"}},
  };
  expect_one_diag(cases);
}

// Errors about a node span it from its first to its last token (a lifetime
// is one token to the compiler); a where clause without predicates writes
// no tokens and so sits at the call site.
TEST(FromRequest, ErrorsSpanTheWholeNode) {
  const DiagCase cases[] = {
      {Derive::FromRequest,
       "struct S<A,\n B>(A);",
       {"#[derive(FromRequest)] only supports 0 or 1 generic type parameters", "1:9", "2:3"}},
      {Derive::FromRequest,
       "struct S<T>(T) where T: Clone,\n T: Send;",
       {"#[derive(FromRequest)] doesn't support structs with `where` clauses", "1:16", "2:5"}},
      {Derive::FromRequestParts,
       "struct S where;",
       {"#[derive(FromRequestParts)] doesn't support structs with `where` clauses", "0:0", "0:0"}},
      {Derive::FromRequest,
       "struct S<T> {\n  x: T,\n}",
       {"#[derive(FromRequest)] doesn't support named fields for generic structs. Use a tuple "
        "struct instead",
        "1:13", "3:1"}},
      {Derive::FromRequest,
       "struct S<T>(\n  T,\n  T);",
       {"#[derive(FromRequest)] only supports generics on tuple structs that have exactly one "
        "field",
        "1:12", "3:4"}},
      {Derive::FromRequest, "struct S<T>([T; 1]);", {"Expected type path", "1:13", "1:18"}},
      {Derive::FromRequest,
       "struct S<T>(::T);",
       {"#[derive(FromRequest)] only supports generics on tuple structs that have exactly one "
        "field of the generic type",
        "1:13", "1:15"}},
      {Derive::FromRequest,
       "struct S<'a>(&'a u8);",
       {"#[derive(FromRequest)] doesn't support structs that are generic over lifetimes", "1:10",
        "1:10"}},
      {Derive::FromRequestParts,
       "enum E<T> { A(T) }",
       {"`#[derive(FromRequestParts)]` on enums don't support generics", "1:7", "1:9"}},
      {Derive::FromRequest,
       "enum E where T: Clone { A }",
       {"`#[derive(FromRequest)]` on enums don't support generics", "1:8", "1:17"}},
      {Derive::FromRequest,
       "#[doc = \"d\"]\nunion U { a: u8 }",
       {"expected `struct` or `enum`", "1:1", "2:17"}},
  };
  expect_one_diag(cases);
}

// Checks come in a fixed order, and only the first failure is reported.
TEST(FromRequest, ReportsOnlyTheFirstFailure) {
  const DiagCase cases[] = {
      // An ambiguous state reads no field attribute.
      {Derive::FromRequest,
       "struct S { a: State<A>, #[from_request(bad)] b: State<B> }",
       {"can't infer state type, please add `#[from_request(state(MyStateType))]` attribute", "0:0",
        "0:0"}},
      {Derive::FromRequest,
       "struct S {\n  a: A,\n  #[from_request(x)] b: B,\n  #[from_request(y)] c: C,\n}",
       {"expected `via`", "3:18", "3:18"}},
      // The last field, which takes the body, is still read in field order.
      {Derive::FromRequest,
       "struct S {\n  #[from_request(a)] a: A,\n  #[from_request(b)] b: B,\n}",
       {"expected `via`", "2:18", "2:18"}},
      {Derive::FromRequest,
       "#[from_request(bad)]\nstruct W<T>(T);",
       {"expected one of: `via`, `rejection`, `state`", "1:16", "1:16"}},
      {Derive::FromRequest,
       "#[from_request(rejection(R))]\nstruct W<T>(T);",
       {"#[derive(FromRequest)] only supports generics when used with #[from_request(via)]", "2:10",
        "2:10"}},
      {Derive::FromRequest,
       "#[from_request(via(J))]\nenum E {\n  #[from_request(via(X))]\n  A(#[from_request(via(Y))] "
       "u8),\n}",
       {"`#[from_request(via(...))]` cannot be used on variants", "3:18", "3:18"}},
      {Derive::FromRequest,
       "#[from_request(via(J))]\nstruct S(#[from_request(state(X))] u8);",
       {"expected `via`", "2:25", "2:25"}},
      {Derive::FromRequestParts,
       "#[from_request(bad)]\nenum E<T> {}",
       {"`#[derive(FromRequestParts)]` on enums don't support generics", "2:7", "2:9"}},
  };
  expect_one_diag(cases);
}

// The generated code applies the via extractor to a type of its own, so a
// via path with arguments is refused where it is read, before anything else
// of its element is checked.
TEST(FromRequest, RefusesAViaWithGenericArgumentsOverTheArguments) {
  const auto msg = [](const char* name) {
    return std::string("`via` takes the extractor without generic arguments: write `via(") + name +
           ")`";
  };
  const std::string form = msg("Form");
  const DiagCase cases[] = {
      {Derive::FromRequest, "#[from_request(via(Form<X>))]\nstruct S;", {form, "1:24", "1:26"}},
      {Derive::FromRequest, "#[from_request(via(a::Form<X>))]\nenum E {}", {form, "1:27", "1:29"}},
      // Arguments on an earlier segment, and the turbofish form.
      {Derive::FromRequestParts,
       "#[from_request(via(m<u8>::Form))]\nstruct S;",
       {form, "1:21", "1:24"}},
      {Derive::FromRequest, "#[from_request(via(Form::<X>))]\nstruct S;", {form, "1:26", "1:28"}},
      {Derive::FromRequest,
       "#[from_request(via(r#Form<X>))]\nstruct S;",
       {msg("r#Form"), "1:26", "1:28"}},
      {Derive::FromRequest, "#[from_request(via(Form(X)))]\nstruct S;", {form, "1:24", "1:26"}},
      // Before the wrapper's generics are looked at by the generator, a
      // duplicate key, the conflict with a field's via, and the refusal of a
      // via on a variant.
      {Derive::FromRequest,
       "#[from_request(via(Form<T>), via(Json))]\nstruct W<T>(T);",
       {form, "1:24", "1:26"}},
      {Derive::FromRequest,
       "#[from_request(via(Form))]\nstruct S(#[from_request(via(Extension<u8>))] u8);",
       {msg("Extension"), "2:38", "2:41"}},
      {Derive::FromRequest,
       "#[from_request(via(J))]\nenum E {\n  #[from_request(via(State<A>))]\n  A,\n}",
       {msg("State"), "3:27", "3:29"}},
      {Derive::FromRequestParts,
       "struct S {\n  #[from_request(via(Extension<User>))] user: User,\n}",
       {msg("Extension"), "2:31", "2:36"}},
  };
  expect_one_diag(cases);
}

// The implementation's own parameters (`S`, `M`, `T`) take the first free
// name of `S0`, `S1`, ... where the input writes an identifier of their
// name: the item's, a via or rejection path's, a custom state's or a bound's.
// A wrapper's parameter keeps its bounds, its name written `T` in them.
TEST(FromRequest, NamesItsParametersApartFromTheInputsNames) {
  struct Case {
    Derive derive;
    const char* input;
    const char* header;  // from `impl<` to the implementation's body
  };
  const Case cases[] = {
      {Derive::FromRequestParts, "struct S { a: A }",
       "impl<S0> ::norvane::extract::FromRequestParts<S0> for S where S0: ::std::marker::Send + "
       "::std::marker::Sync,"},
      {Derive::FromRequestParts, "struct P { #[from_request(via(S))] a: A }",
       "impl<S0> ::norvane::extract::FromRequestParts<S0> for P where S0: ::std::marker::Send + "
       "::std::marker::Sync,"},
      {Derive::FromRequestParts, "#[from_request(rejection(S0))] struct S { a: A }",
       "impl<S1> ::norvane::extract::FromRequestParts<S1> for S where S1: ::std::marker::Send + "
       "::std::marker::Sync,"},
      // Names the implementation does not write, and lifetimes, take nothing.
      {Derive::FromRequestParts, "struct P { a: S, b: &'S A, c: State<S1> }",
       "impl< > ::norvane::extract::FromRequestParts<S1> for P where"},
      {Derive::FromRequestParts, "#[from_request(rejection(R<'S>))] struct P { a: S }",
       "impl<S> ::norvane::extract::FromRequestParts<S> for P where S: ::std::marker::Send + "
       "::std::marker::Sync,"},
      {Derive::FromRequest, "struct S { a: State<A>, b: State<B> }",
       "impl<S0> ::norvane::extract::FromRequest<S0> for S where S0: ::std::marker::Send + "
       "::std::marker::Sync,"},
      {Derive::FromRequest, "#[from_request(via(State))] struct M;",
       "impl<M0> ::norvane::extract::FromRequest<M, M0> for M where State<Self> : "
       "::norvane::extract::FromRequest<M, M0>,"},
      {Derive::FromRequest, "#[from_request(via(State), state(M))] struct P;",
       "impl<M0> ::norvane::extract::FromRequest<M, M0> for P where State<Self> : "
       "::norvane::extract::FromRequest<M, M0>,"},
      {Derive::FromRequest, "#[from_request(via(Json), state(S))] struct P;",
       "impl< > ::norvane::extract::FromRequest<S> for P where Json<Self> : "
       "::norvane::extract::FromRequest<S>,"},
      {Derive::FromRequestParts, "#[from_request(via(Json))] enum S {}",
       "impl<S0> ::norvane::extract::FromRequestParts<S0> for S where S0: ::std::marker::Send + "
       "::std::marker::Sync,"},
      {Derive::FromRequest, "#[from_request(via(Json))] struct T<T>(T);",
       "impl<S, T0> ::norvane::extract::FromRequest<S> for T<T0> where Json<T0> : "
       "::norvane::extract::FromRequest<S>, S: ::std::marker::Send + ::std::marker::Sync,"},
      {Derive::FromRequest, "#[from_request(via(T), rejection(S))] struct W<U>(U);",
       "impl<S0, T0> ::norvane::extract::FromRequest<S0> for W<T0> where T<T0> : "
       "::norvane::extract::FromRequest<S0>, S: ::std::convert::From<<T<T0> as "
       "::norvane::extract::FromRequest<S0>>::Rejection>, S0: ::std::marker::Send + "
       "::std::marker::Sync,"},
      // Bounds, without the default.
      {Derive::FromRequestParts, "#[from_request(via(Extension))] struct W<U: Clone = u8>(U);",
       "impl<S, T: Clone> ::norvane::extract::FromRequestParts<S> for W<T> where Extension<T> : "
       "::norvane::extract::FromRequestParts<S>, S: ::std::marker::Send + ::std::marker::Sync,"},
      {Derive::FromRequestParts, "#[from_request(via(Extension))] struct W<U:>(U);",
       "impl<S, T> ::norvane::extract::FromRequestParts<S> for W<T> where Extension<T> : "
       "::norvane::extract::FromRequestParts<S>, S: ::std::marker::Send + ::std::marker::Sync,"},
      {Derive::FromRequestParts,
       "#[from_request(via(E))] struct W<U: From<Vec<U>> + Tr<U = u8, U: Copy, X = U::X> + "
       "a::U + 'U>(U);",
       "impl<S, T: From<Vec<T>> + Tr<U = u8, U: Copy, X = T::X> + a::U + 'U> "
       "::norvane::extract::FromRequestParts<S> for W<T> where E<T> : "
       "::norvane::extract::FromRequestParts<S>, S: ::std::marker::Send + ::std::marker::Sync,"},
      {Derive::FromRequestParts, "#[from_request(via(E))] struct W<U: Into<T>>(U);",
       "impl<S, T0: Into<T>> ::norvane::extract::FromRequestParts<S> for W<T0> where E<T0> : "
       "::norvane::extract::FromRequestParts<S>, S: ::std::marker::Send + ::std::marker::Sync,"},
      {Derive::FromRequestParts, "#[from_request(via(E))] struct W<T: PartialEq<T>>(T);",
       "impl<S, T: PartialEq<T>> ::norvane::extract::FromRequestParts<S> for W<T> where E<T> : "
       "::norvane::extract::FromRequestParts<S>, S: ::std::marker::Send + ::std::marker::Sync,"},
  };
  for (const Case& c : cases) {
    const auto x = expand_source(c.derive, c.input);
    const std::string text = x.text();
    const auto b = text.find("impl<");
    const auto e = text.find(" { type Rejection", b);
    EXPECT_EQ(b == std::string::npos ? text : text.substr(b, e - b), c.header) << c.input;
  }
}

// Every token not at `usual`, as "text@LINE:COL".
std::vector<std::string> off_span(const norvane::testing::Expanded& x, const std::string& usual,
                                  std::size_t from = 0, std::size_t to = SIZE_MAX) {
  std::vector<std::string> out;
  const auto& t = x.expansion.tokens;
  for (std::size_t i = from; i < t.size() && i < to; ++i) {
    const std::string w = where(*x.src, t[i].span);
    if (w != usual) out.push_back(std::string(t[i].str()) + "@" + w);
  }
  return out;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The index of the first token with this text at or after `from`.
std::size_t find(const norvane::testing::Expanded& x, std::string_view text, std::size_t from = 0) {
  const auto& t = x.expansion.tokens;
  for (std::size_t i = from; i < t.size(); ++i) {
    if (t[i].str() == text) return i;
  }
  return t.size();
}

// A field's extraction is written at its type, so that the compiler reports
// a type that is no extractor there; the frame around it is the call site's.
TEST(FromRequest, WritesEachFieldsExtractionAtItsType) {
  const auto x = expand_source(Derive::FromRequest,
                               "struct S {\n"
                               "  user: User,\n"
                               "  #[from_request(via(Extension))] config: Config,\n"
                               "}");
  ASSERT_FALSE(x.expansion.failed) << x.text();
  const std::size_t user = find(x, "user");
  const std::size_t config = find(x, "config");
  EXPECT_EQ(off_span(x, "0:0", 0, user), std::vector<std::string>{"S@1:8"});
  std::vector<std::string> into_response;
  for (const char* t : {":", ":", "norvane", ":", ":", "response", ":", ":", "IntoResponse", ":",
                        ":", "into_response"})
    into_response.push_back(std::string(t) + "@0:0");
  // `user`'s initialiser sits at `User` (2:9) but for its name and the
  // rejection's conversion.
  std::vector<std::string> expected = {"user@2:3"};
  expected.insert(expected.end(), into_response.begin(), into_response.end());
  EXPECT_EQ(off_span(x, "2:9", user, config), expected);
  // `config`'s at `Config` (3:43) but for its name, the closure that takes
  // the `Extension` apart (3:22) and the conversion; then the implementation
  // closes at the call site.
  expected = {"config@3:35"};
  for (const char* t : {"|", "Extension", "(", "inner", ")", "|", "inner"})
    expected.push_back(std::string(t) + "@3:22");
  expected.insert(expected.end(), into_response.begin(), into_response.end());
  for (const char* t : {"}", ")", "}", "}"}) expected.push_back(std::string(t) + "@0:0");
  EXPECT_EQ(off_span(x, "3:43", config), expected);
}

// Through another extractor, the implementation is written at the via path,
// but for the pieces built around it: the marker `M`, the separating commas,
// `Self` in the bound, the default rejection, the closure's result and the
// conversion of failures.
TEST(FromRequest, WritesAWholeStructExtractionAtTheViaPath) {
  const auto x = expand_source(Derive::FromRequest,
                               "#[from_request(via(State))]\n"
                               "struct App;");
  ASSERT_FALSE(x.expansion.failed) << x.text();
  EXPECT_EQ(joined(off_span(x, "1:20")),
            "M@0:0 App@2:8 ,@0:0 M@0:0 App@2:8 Self@0:0 App@2:8 ,@0:0 M@0:0 "
            ":@0:0 :@0:0 norvane@0:0 :@0:0 :@0:0 response@0:0 :@0:0 :@0:0 Response@0:0 App@2:8 "
            "value@0:0 :@0:0 :@0:0 norvane@0:0 :@0:0 :@0:0 response@0:0 :@0:0 :@0:0 "
            "IntoResponse@0:0 :@0:0 :@0:0 into_response@0:0")
      << x.text();
}

TEST(FromRequest, WritesAnEnumExtractionAtTheViaPath) {
  const auto x = expand_source(Derive::FromRequestParts,
                               "#[from_request(via(Query), rejection(R), state(App))]\n"
                               "enum E { A }");
  ASSERT_FALSE(x.expansion.failed) << x.text();
  EXPECT_EQ(joined(off_span(x, "1:20")),
            "App@1:48 E@2:6 R@1:38 App@1:48 "
            ":@0:0 :@0:0 std@0:0 :@0:0 :@0:0 convert@0:0 :@0:0 :@0:0 From@0:0 :@0:0 :@0:0 from@0:0")
      << x.text();
}

}  // namespace
