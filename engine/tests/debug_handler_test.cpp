/*
 * Runs the two debug attributes on function text and checks what they write beside the item:
 * nothing, one error, or a debug-only constant holding the checks. `expand_attribute` puts the
 * arguments in parentheses before the item, calls `run_attribute` and returns the expansion with
 * its source, so that a test can look at the text, the errors or the position of each token. The
 * tests go from items that are passed over, through refusals and accepted signatures, to the exact
 * output, its locations, lint attributes and helper names.
 */
#include "debug_handler/check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"

namespace {

using norvane::Attribute;
using norvane::testing::Diag;
using norvane::testing::Expanded;
using norvane::testing::Source;
using norvane::testing::where;

// One attribute run on `(args) item`, as the host hands it over.
Expanded expand_attribute(Attribute attribute, const std::string& args, const std::string& item) {
  // The expansion is filled in only once `x` holds the source, so `run_attribute` reads the tokens
  // of `x` and not those of a temporary. The parentheses are added even when `args` is empty,
  // since the input has to begin with that group.
  Expanded x{Source("(" + args + ") " + item), {}};
  x.expansion = norvane::run_attribute(attribute, x.source.all());
  return x;
}

constexpr Attribute kHandler = Attribute::DebugHandler;
constexpr Attribute kMiddleware = Attribute::DebugMiddleware;

TEST(DebugHandler, ItemsThatAreNoFunctionsComeBackWithNothingBesideThem) {
  for (const char* item : {"struct S;", "pub(crate) const X: u8 = 1;", "unsafe impl Send for S {}",
                           "extern crate a;", "extern \"C\" { fn f(); }", "impl S { fn f() {} }",
                           "m! { fn f() }", "use a::fn_like;", "#[a] trait T { async fn f(); }"}) {
    for (const Attribute a : {kHandler, kMiddleware}) {
      // `1 + ` is no valid argument, yet no error is expected: whether the item is a function is
      // settled before the arguments are read. With `fn f() {}`, the argument `1` is refused.
      const auto x = expand_attribute(a, "1 + ", item);
      EXPECT_TRUE(x.expansion.internal_error.empty()) << item;
      EXPECT_FALSE(x.expansion.failed) << item;
      EXPECT_EQ(x.text(), "") << item;
    }
  }
}

struct Refusal {
  Attribute attribute;
  const char* args;
  const char* item;
  // The message, then where the first and the last token at fault begin. For `Next<()>::Other` the
  // end is 1:43, the start of `Other`, not its last letter.
  Diag diag;
};

// The item starts at column 4 after `() `; the arguments at column 2.
TEST(DebugHandler, RefusesAtTheTokenAtFaultInTheOrderOfTheChecks) {
  // Seventeen times `a: A, ` and then `b: B` make 18 parameters, so the case shows that the first
  // one past the limit is reported, not the last. The list starts at column 15 and each entry
  // takes 6, so the 17th begins at 15 + 16 * 6 = 111 and its type at 114. The string needs a name
  // because the table keeps only a pointer to its characters.
  const std::string seventeen = [] {
    std::string params;
    for (int i = 0; i < 17; ++i) params += "a: A, ";
    return "async fn f(" + params + "b: B) {}";
  }();
  // Some items break several rules to pin down which is reported: a missing `async` comes before
  // `self` and generics, and `self` before generics. Arguments that end too early are located at
  // 0:0, the call site, while a gap inside a nested group, as in `[u8; ]`, is located at that
  // group's closing bracket.
  const Refusal cases[] = {
      {kHandler, "", "fn f() {}", {"handlers must be `async` functions", "1:4", "1:4"}},
      {kHandler,
       "",
       "pub(crate) const unsafe fn f<T>(&self) {}",
       {"handlers must be `async` functions", "1:28", "1:28"}},
      {kMiddleware,
       "",
       "extern \"C\" fn f() {}",
       {"middleware must be `async` functions", "1:15", "1:15"}},
      {kHandler,
       "",
       "async fn f<T>(a: A, &'a mut self) {}",
       {"handlers cannot take `self`", "1:32", "1:32"}},
      {kHandler,
       "",
       "async fn f(mut self: Box<Self>) {}",
       {"handlers cannot take `self`", "1:19", "1:19"}},
      {kMiddleware,
       "",
       "async fn f(self, next: Next) {}",
       {"middleware cannot take `self`", "1:15", "1:15"}},
      {kHandler,
       "",
       "async fn f<T>(a: T) {}",
       {"`#[debug_handler]` cannot check a generic function", "1:14", "1:14"}},
      {kHandler,
       "",
       "async fn f(a: A, b: Vec<impl Send>) {}",
       {"`#[debug_handler]` cannot check a generic function", "1:28", "1:28"}},
      {kMiddleware,
       "",
       "async fn f<'a>(next: Next) {}",
       {"`#[debug_middleware]` cannot check a generic function", "1:14", "1:14"}},
      // The 17th argument, from its pattern through its type.
      {kHandler, "", seventeen.c_str(), {"handlers take at most 16 arguments", "1:111", "1:114"}},
      {kMiddleware,
       "",
       "async fn f() {}",
       {"the last argument of a middleware must be `Next`", "1:14", "1:15"}},
      {kMiddleware,
       "",
       "async fn f(next: Next, r: Request) {}",
       {"the last argument of a middleware must be `Next`", "1:30", "1:30"}},
      {kMiddleware,
       "",
       "async fn f(r: Request, next: Next<()>::Other) {}",
       {"the last argument of a middleware must be `Next`", "1:33", "1:43"}},
      // The first `State<T>` that differs from those before it, as written.
      {kHandler,
       "",
       "async fn f(a: State<A>, b: State<A>, c: State<self::A>, d: State<B>) {}",
       {"cannot infer the state type: add `#[debug_handler(state = ...)]`", "1:50", "1:56"}},
      {kMiddleware,
       "",
       "async fn f(a: State<A>, b: State<B>, next: Next) {}",
       {"cannot infer the state type: add `#[debug_middleware(state = ...)]`", "1:37", "1:37"}},
      // The arguments: none, or `state = Type`.
      {kHandler,
       "state",
       "async fn f() {}",
       {"unexpected end of input, expected `state = Type`", "0:0", "0:0"}},
      {kHandler,
       "state =",
       "async fn f() {}",
       {"unexpected end of input, expected `state = Type`", "0:0", "0:0"}},
      {kHandler,
       "state = Vec<",
       "async fn f() {}",
       {"unexpected end of input, expected `state = Type`", "0:0", "0:0"}},
      {kHandler, "state = A,", "async fn f() {}", {"expected `state = Type`", "1:11", "1:11"}},
      {kHandler, "state = [u8; ]", "async fn f() {}", {"expected `state = Type`", "1:15", "1:15"}},
      {kMiddleware,
       "state: A",
       "async fn f(n: Next) {}",
       {"expected `state = Type`", "1:7", "1:7"}},
      {kHandler, "r#state = A", "async fn f() {}", {"expected `state = Type`", "1:2", "1:2"}},
      {kHandler, "(state = A)", "async fn f() {}", {"expected `state = Type`", "1:2", "1:2"}},
      // The arguments are read before the function is checked.
      {kHandler, "1", "fn f() {}", {"expected `state = Type`", "1:2", "1:2"}},
  };
  for (const Refusal& c : cases) {
    const auto x = expand_attribute(c.attribute, c.args, c.item);
    EXPECT_TRUE(x.expansion.failed) << c.item << "\n" << x.text();
    // Comparing the whole list also shows that a function with several faults gets a single error.
    EXPECT_EQ(x.diags(), std::vector<Diag>{c.diag}) << c.args << " " << c.item;
  }
}

// These signatures hold what could mislead a reader of parameters: commas inside `HashMap<K, V>`,
// the `>` of an arrow inside `Option<...>`, patterns with commas of their own, and `impl` in the
// return type, which unlike `impl` in an argument does not make the function generic.
TEST(DebugHandler, FunctionsOfEveryShapeAreRead) {
  const char* fine[] = {
      "#[doc = \"d\"] pub async fn f() {}",
      "pub(in crate::a) async unsafe extern \"C\" fn r#type() -> u8 {}",
      "async fn f(#[cfg(x)] _: A, (a, b): (A, B), S { x, .. }: S, [c]: [C; 1]) {}",
      "async fn f(self::W(x): self::W, ::a::W(y): ::a::W) -> impl Fn(u8) -> u8 where u8: Copy {}",
      "async fn f(x: HashMap<K, V>, y: Option<fn(A, B) -> C>,) {}",
      "async fn f(x: (@ A @), (@ y @): B) -> (@ C @) {}",
  };
  for (const char* item : fine) {
    const auto x = expand_attribute(kHandler, "", item);
    EXPECT_FALSE(x.expansion.failed) << item << "\n" << x.text();
    // Not failing is not enough here, since an item that is passed over does not fail either; the
    // constant shows that the function was read.
    EXPECT_NE(x.text().find("const _"), std::string::npos) << item;
  }
}

// Applied to both sides of a comparison, so that the expected text need not follow the printer's
// spacing.
std::string squeezed(std::string text) {
  std::erase(text, ' ');
  return text;
}

TEST(DebugHandler, WritesOneDebugConstantWithAHelperForEachBoundAndACheckForEachToken) {
  // The state type `App` is taken from `State<App>`. The last argument may consume the request and
  // is checked with `FromRequest`, the ones before it with `FromRequestParts`. That helper is
  // called twice but written once, and `A0` to `A2` stand for the three arguments.
  const auto x = expand_attribute(
      kHandler, "", "async fn root(State(s): State<App>, q: Query<u8>, body: String) -> Page {}");
  EXPECT_EQ(squeezed(x.text()),
            squeezed("#[cfg(debug_assertions)] const _: () = { fn _checks() { "
                     "fn argument_from_request_parts<T: "
                     "::norvane::extract::FromRequestParts<S>, S>() {} "
                     "fn argument_from_request<T: ::norvane::extract::FromRequest<S, M>, S, "
                     "M>() {} "
                     "fn return_into_response<T: ::norvane::response::IntoResponse>() {} "
                     "fn future_is_send<F, Fut, A0, A1, A2>(_: &F) where "
                     "F: ::core::ops::Fn(A0, A1, A2) -> Fut, Fut: ::core::marker::Send {} "
                     "argument_from_request_parts::<State<App>, App>(); "
                     "argument_from_request_parts::<Query<u8>, App>(); "
                     "argument_from_request::<String, App, _>(); "
                     "return_into_response::<Page>(); "
                     "future_is_send(&root); } };"));

  // A middleware's `Next` is checked by its name alone; a return type of
  // `impl Trait`, through the function's future; no `State<T>`: `()`.
  const auto m = expand_attribute(kMiddleware, "",
                                  "async fn m(r: Request, next: Next) -> impl IntoResponse {}");
  EXPECT_EQ(
      squeezed(m.text()),
      squeezed("#[cfg(debug_assertions)] const _: () = { fn _checks() { "
               "fn argument_from_request<T: ::norvane::extract::FromRequest<S, M>, S, "
               "M>() {} "
               "fn output_into_response<F, Fut, A0, A1>(_: &F) where "
               "F: ::core::ops::Fn(A0, A1) -> Fut, Fut: ::core::future::Future, "
               "<Fut as ::core::future::Future>::Output: ::norvane::response::IntoResponse {} "
               "fn future_is_send<F, Fut, A0, A1>(_: &F) where "
               "F: ::core::ops::Fn(A0, A1) -> Fut, Fut: ::core::marker::Send {} "
               "argument_from_request::<Request, (), _>(); "
               "output_into_response(&m); "
               "future_is_send(&m); } };"));
  // Stable Rust does not accept `!` as a type argument, so this return type too is checked through
  // the function's future.
  const auto never = expand_attribute(kHandler, "", "async fn n() -> ! { loop {} }");
  EXPECT_NE(never.text().find("output_into_response(&n);"), std::string::npos) << never.text();
}

// Where each token of the checks is located, by line:
//   1  (state = App) async fn
//   2  root(
//   3    a: Query<u8>,
//   4    b: (@ String @),
//   5  ) -> Page {}
TEST(DebugHandler, EachCheckIsLocatedAtTheTokenItChecks) {
  const auto x =
      expand_attribute(kHandler, "state = App",
                       "async fn\nroot(\n  a: Query<u8>,\n  b: (@ String @),\n) -> Page {}");
  // Every token's line, in order, one digit each.
  std::string lines;
  for (const auto& t : x.expansion.tokens) lines += where(*x.src, t.span).substr(0, 1);
  const std::string checks = lines.substr(lines.find('3'));
  // `argument_from_request_parts::<Query<u8>, App>();` at line 3 (the state
  // keeps its own), `argument_from_request::<String, App, _>();` inside the
  // invisible group at line 4, `return_into_response::<Page>();` at 5, and
  // `future_is_send(&root);` at the name, then the closing tokens of the
  // function and the constant around them.
  EXPECT_EQ(checks,
            "333333333"
            "1"
            "3333"
            "44444444"
            "1"
            "444444"
            "555555555"
            "222222"
            "000");
  // The helpers, and the frame around the checks, at the call site.
  EXPECT_EQ(lines.substr(0, lines.find('3')).find_first_not_of('0'), std::string::npos);
}

// Lint attributes on a function do not reach a constant beside it, so they are repeated there;
// otherwise a deprecated type the function is allowed to use would be reported in the checks.
// `doc`, `must_use` and an `allow` without a list are left out.
TEST(DebugHandler, TheFunctionsLintLevelsHoldForTheChecks) {
  const auto x = expand_attribute(kHandler, "",
                                  "#[allow(deprecated)] #[doc = \"d\"] #[must_use] #[deny(unused, "
                                  "dead_code)] #[allow] async fn f() {}");
  const std::string text = squeezed(x.text());
  EXPECT_EQ(text.substr(0, text.find("const")),
            squeezed("#[allow(deprecated)] #[deny(unused, dead_code)] #[cfg(debug_assertions)]"));
}

// Inside `_checks` a helper would hide an outer item of the same name, and the call would then
// pass the helper itself instead of the user's function. Names count wherever they occur in the
// item: `future_is_send` and `future_is_send0` are both taken, which leaves 1, while
// `argument_from_request` is taken only without a number, which leaves 0.
TEST(DebugHandler, NamesItsHelpersApartFromTheNamesOfTheInput) {
  const auto x = expand_attribute(
      kHandler, "",
      "async fn future_is_send(a: [u8; argument_from_request]) -> Page<{ future_is_send0 }> {}");
  const std::string text = x.text();
  EXPECT_NE(text.find("fn future_is_send1<"), std::string::npos) << text;
  EXPECT_NE(text.find("fn argument_from_request0<"), std::string::npos) << text;
  EXPECT_NE(text.find("future_is_send1(&future_is_send)"), std::string::npos) << text;
}

TEST(DebugHandler, AnInputWithoutItsArgumentsGroupIsAnInternalError) {
  for (const char* input : {"", "async fn f() {}", "[state = A] async fn f() {}"}) {
    // Built by hand, because `expand_attribute` would add the parentheses whose absence is tested.
    // Brackets do not count as the arguments' group either.
    Expanded x{Source(input), {}};
    x.expansion = norvane::run_attribute(kHandler, x.source.all());
    EXPECT_EQ(x.expansion.internal_error,
              "an attribute's input begins with its arguments in parentheses")
        << input;
  }
}

}  // namespace
