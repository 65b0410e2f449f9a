/*
 * Checks the parser for Rust items, types, paths and attributes, which reads a token stream and
 * returns nodes made of token ranges. Each source is lexed into a Src, parsed, and then turned
 * back into text by text and the describe overloads, so that a whole tree can be compared with one
 * string from a table. Failures are compared as rendered by the source's error method, with
 * position and message. Nodes hold pointers into the tokens of their Src, so that object must stay
 * alive while a node is used.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support.hpp"
#include "syntax/deep_stack.hpp"
#include "syntax/parse.hpp"
#include "tools/lexer.hpp"
#include "tools/oracles.hpp"

namespace norvane::syntax {
namespace {

// ---------------------------------------------------------------------------
// Fixtures

using Src = testing::Source;

// Tokens as compact text: a blank only between two words; invisible
// delimiters as « and ».
std::string text(TokenRange r) {
  std::string out;
  bool prev_word = false;
  for (const Token* t = r.begin; t != r.end; ++t) {
    // Only two words in a row need a blank to stay apart, so `a: &'a T` prints as `a:&'a T`.
    const bool word = t->kind == TokenKind::Ident || t->kind == TokenKind::Literal;
    if (word && prev_word) out += ' ';
    // Only groups without a visible delimiter get the guillemets; parentheses, brackets and braces
    // take the other branch and print as themselves.
    if ((t->kind == TokenKind::Open || t->kind == TokenKind::Close) &&
        t->delim == Delimiter::None) {
      out += t->kind == TokenKind::Open ? "«" : "»";
    } else {
      // The text of a raw identifier lacks its prefix, so it is put back here; without it `r#type`
      // and `type` would compare equal.
      if (t->raw) out += "r#";
      out += std::string_view(t->str());
    }
    prev_word = word;
  }
  return out;
}

// Every invisible delimiter in the range has its partner in the range.
bool balanced(TokenRange r) {
  for (const Token* t = r.begin; t != r.end; ++t) {
    // Follows the link of the opener without looking at its delimiter, so a range that cuts a
    // visible group in half fails as well.
    if (t->kind == TokenKind::Open && t + t->link >= r.end) return false;
    // The reverse check is needed too: a range that begins inside a group holds the closer but not
    // the opener.
    if (t->kind == TokenKind::Close && t - t->link < r.begin) return false;
  }
  return true;
}

// Gives the kinds as words for the outlines and for readable failures. A new TypeKind needs a case
// here, or it prints as `?`.
const char* kind_name(TypeKind k) {
  switch (k) {
    case TypeKind::Path:
      return "Path";
    case TypeKind::Reference:
      return "Reference";
    case TypeKind::Ptr:
      return "Ptr";
    case TypeKind::Tuple:
      return "Tuple";
    case TypeKind::Array:
      return "Array";
    case TypeKind::Slice:
      return "Slice";
    case TypeKind::BareFn:
      return "BareFn";
    case TypeKind::ImplTrait:
      return "ImplTrait";
    case TypeKind::TraitObject:
      return "TraitObject";
    case TypeKind::Never:
      return "Never";
    case TypeKind::Infer:
      return "Infer";
    case TypeKind::Paren:
      return "Paren";
    case TypeKind::Macro:
      return "Macro";
    case TypeKind::Group:
      return "Group";
  }
  return "?";
}

// For example `&'a T @Reference`: the tokens of the type, then its kind, so that a wrong range and
// a wrong kind both show up.
std::string describe(const Type& t) { return text(t.tokens) + " @" + kind_name(t.kind); }

// Named fields print as ` {a: u8 @Path}` and unnamed ones as ` (u8 @Path)`, with the leading blank
// included, so callers append the result directly to a name. Unit gives nothing, which is how
// `struct Unit;` becomes `struct Unit`.
std::string describe(const Fields& f) {
  std::string out;
  switch (f.kind) {
    case Fields::Kind::Unit:
      return "";
    case Fields::Kind::Named:
      out = " {";
      break;
    case Fields::Kind::Unnamed:
      out = " (";
      break;
  }
  for (std::size_t i = 0; i < f.fields.size(); ++i) {
    if (i != 0) out += ", ";
    if (const Optional<Ident>& name = f.fields[i].ident; name.has_value()) {
      // Uses the bare name, so a field `r#fn` is listed as `fn`, while a type goes through text
      // and keeps its `r#`.
      out += std::string(name->text) + ": ";
    }
    out += describe(f.fields[i].ty);
  }
  out += f.kind == Fields::Kind::Named ? "}" : ")";
  return out;
}

// The predicates of a where clause: its pieces between commas outside angle
// brackets (groups are one tree each), a trailing comma closing none.
std::size_t predicates_in(const WhereClause& w) {
  // Counts a predicate at its first token and not at its comma, so `T: X,` and `T: X` both give 1
  // and an empty clause gives 0.
  std::size_t count = 0;
  bool open = false;  // a predicate has begun since the last comma
  int angle = 0;
  for (const Token* t = w.predicates.begin; t != w.predicates.end; ++t) {
    // A comma inside angle brackets separates arguments, as in `A<B, C>`, and must not end the
    // predicate.
    if (t->is_punct(',') && angle == 0) {
      open = false;
      continue;
    }
    if (!open) ++count;
    open = true;
    if (t->is_punct('<')) ++angle;
    // The `>` of a `->` has no opening partner, so the depth is kept from going below zero;
    // otherwise a later comma would no longer be seen at depth zero.
    if (t->is_punct('>') && angle > 0) --angle;
    // Jumps to the closer, and the loop then steps past it, so commas within a group are not seen.
    // In `[T; 2]: Sized` the next token looked at is the colon.
    if (t->kind == TokenKind::Open) t += t->link;
  }
  return count;
}

// An item's outline: kind, name, generic parameter kinds, where clause
// predicate count, and the fields or variants with their types.
std::string describe(const Item& item) {
  std::string out;
  switch (item.kind) {
    case Item::Kind::Struct:
      out = "struct ";
      break;
    case Item::Kind::Enum:
      out = "enum ";
      break;
    case Item::Kind::Union:
      out = "union ";
      break;
    case Item::Kind::Other:
      // Other items are not taken apart, so just the leading word is shown. Empty input has no
      // such word, hence the null test and the plain `other`.
      return item.keyword == nullptr ? "other" : "other " + std::string(item.keyword->str());
  }
  out += std::string_view(item.ident.text);
  // A null `<` means that there is no parameter list at all. With one, each parameter adds a
  // letter: `<'a, T, const N: usize>` becomes `<LTC>`.
  if (item.generics.lt != nullptr) {
    out += "<";
    for (const GenericParam& p : item.generics.params) {
      out += p.kind == GenericParam::Kind::Lifetime ? "L"
             : p.kind == GenericParam::Kind::Type   ? "T"
                                                    : "C";
    }
    out += ">";
  }
  // A clause without predicates prints ` where/0`, which keeps `struct E<T> where;` distinct from
  // a struct with no clause.
  if (item.generics.where_clause)
    out += " where/" + std::to_string(predicates_in(*item.generics.where_clause));
  if (item.kind == Item::Kind::Enum) {
    out += " {";
    for (std::size_t i = 0; i < item.variants.size(); ++i) {
      const Variant& v = item.variants[i];
      if (i != 0) out += ", ";
      out += std::string(v.ident.text) + describe(v.fields);
      // An empty range stands for no discriminant, so ` = ` appears only after variants that were
      // given one.
      if (!v.discriminant.empty()) out += " = " + text(v.discriminant);
    }
    return out + "}";
  }
  return out + describe(item.fields);
}

// Parses one type and demands that nothing follows. The result points into s, so callers keep the
// Src in a variable and do not pass a temporary.
Result<Type> type_of(const Src& s) {
  Parser p = testing::parser_over(s.tokens);
  Result<Type> t = p.parse_type();
  if (!t) return t;
  // parse_type stops at the first token that cannot continue the type. In `&dyn A + B` that is the
  // `+`, and only this check turns it into the error at 1:8.
  if (auto e = p.expect_eof(); !e) return fail(e.error());
  return t;
}

// ---------------------------------------------------------------------------
// Items

struct ItemCase {
  std::string_view source;
  // In the form that describe prints for an Item.
  std::string_view outline;
};

// The outline leaves out attributes, visibility, bounds and field defaults, so for those a row
// shows only that they are accepted: `a: u8 = 3` is listed as `a: u8 @Path`. Their ranges are
// checked in NodeRangesAreExact and in the attribute and visibility tests.
TEST(ParseItem, AcceptsEveryShapeOfStructEnumAndUnion) {
  const std::vector<ItemCase> cases = {
      {"struct Unit;", "struct Unit"},
      {"pub struct S { a: u8, pub b: Vec<u8>, pub(crate) c: ::std::string::String, }",
       "struct S {a: u8 @Path, b: Vec<u8> @Path, c: ::std::string::String @Path}"},
      {"struct T(pub (A, B), pub(crate) u8, pub(in a::b) C, pub(self) D, pub(super) E,);",
       "struct T ((A,B) @Tuple, u8 @Path, C @Path, D @Path, E @Path)"},
      {"struct G<'a, 'b: 'a + 'static, T: Clone + ?Sized + for<'c> Fn(&'c u8) -> bool + 'static, "
       "U = u8, const N: usize = 3, const M: u8 = { 1 + 2 }, const K: i8 = -1,> where T: Send { a: "
       "&'a T }",
       "struct G<LLTTCCC> where/1 {a: &'a T @Reference}"},
      {"struct W<T>(T) where T: Copy;", "struct W<T> where/1 (T @Path)"},
      {"struct U<T> where T: Copy;", "struct U<T> where/1"},
      {"struct E<T> where { x: T }", "struct E<T> where/0 {x: T @Path}"},
      {"struct E<T> where;", "struct E<T> where/0"},
      {"struct P<'a, T> where T: A, for<'b> &'b T: B<'b>, 'a: 'b + 'c, [T; 2]: Sized, { x: T }",
       "struct P<LT> where/4 {x: T @Path}"},
      {"struct B<T: (Tr) + ?Sized, U: ~const A + const B + async Fn(), V:, W: 'a + >;",
       "struct B<TTTT>"},
      {"struct D<#[cfg(x)] 'a, #[a] T, #[b] const N: usize>(&'a [T; N]);",
       "struct D<LTC> (&'a[T;N] @Reference)"},
      {"struct r#type { r#fn: r#struct, union: u8, r#async: u8 }",
       "struct type {fn: r#struct @Path, union: u8 @Path, async: u8 @Path}"},
      {"struct S { a: u8 = 3, b: Vec<u8> = Vec::new(), c: u8 }",
       "struct S {a: u8 @Path, b: Vec<u8> @Path, c: u8 @Path}"},
      {"enum E { A, B(u8, u16), C { x: u8 }, D = 1 }",
       "enum E {A, B (u8 @Path, u16 @Path), C {x: u8 @Path}, D = 1}"},
      // A discriminant runs to the next comma outside generic arguments,
      // qualified paths and closure parameters.
      {"enum E { A = 1 << 2 >> 1, B = { const X: u8 = 3; X }, C = -1 }",
       "enum E {A = 1<<2>>1, B = {const X:u8=3;X}, C = -1}"},
      {"enum E { A = foo::<u8, u16>() as isize, B = x.f::<A, B>(), C = x as T<A, B> }",
       "enum E {A = foo::<u8,u16>()as isize, B = x.f::<A,B>(), C = x as T<A,B>}"},
      {"enum E { A = <T as Tr<A, B>>::X + 1, B = 1 + <<A as B<C, D>>::E as F>::G, C = 2 }",
       "enum E {A = <T as Tr<A,B>>::X+1, B = 1+<<A as B<C,D>>::E as F>::G, C = 2}"},
      {"enum E { A = |a, b| a, B = a || b, C = (|a, b| a)(1, 2), D = a | b }",
       "enum E {A = |a,b|a, B = a||b, C = (|a,b|a)(1,2), D = a|b}"},
      {"pub(crate) enum E<T: Clone> where T: Copy { #[a] A(T), #[b = 1] B { #[c] x: T } }",
       "enum E<T> where/1 {A (T @Path), B {x: T @Path}}"},
      {"enum Empty {}", "enum Empty {}"},
      {"enum V { pub A }", "enum V {A}"},
      {"union U { a: u32, b: f32 }", "union U {a: u32 @Path, b: f32 @Path}"},
      {"pub union U<T: Copy> where T: Copy { a: T, }", "union U<T> where/1 {a: T @Path}"},
      {"#[derive(A)] #[doc = r\"x\"]\n/// doc\n#[a::b(1, 2)] #[c[x]] #[d{y}] #[unsafe(no_mangle)] "
       "struct S;",
       "struct S"},
      {"struct M { a: m!(x), b: a::m![y], c: m! { z }, d: Self, e: <T as Tr>::X }",
       "struct M {a: m!(x) @Macro, b: a::m![y] @Macro, c: m!{z} @Macro, d: Self @Path, "
       "e: <T as Tr>::X @Path}"},
      {"struct F(for<'a> unsafe extern \"C\" fn(a: &'a u8, _: u16, ...) -> !, fn(), dyn A + Send);",
       "struct F (for<'a>unsafe extern \"C\" fn(a:&'a u8,_:u16,...)->! @BareFn, fn() @BareFn, "
       "dyn A+Send @TraitObject)"},
      {"struct N { a: HashMap<K, Vec<Vec<u8>>>, b: Box<dyn Fn(A) -> C + Send + 'a> }",
       "struct N {a: HashMap<K,Vec<Vec<u8>>> @Path, b: Box<dyn Fn(A)->C+Send+'a> @Path}"},
      {"struct A([u8; 4 * size_of::<u32>()], [(); 0], [u8; { N }]);",
       "struct A ([u8;4*size_of::<u32>()] @Array, [();0] @Array, [u8;{N}] @Array)"},
      // `->` and `>>` inside generic parameter lists.
      {"struct S<F = fn() -> u8, G: Fn() -> u8, T: Iterator<Item = Vec<u8>>>(PhantomData<fn() -> "
       "T>);",
       "struct S<TTT> (PhantomData<fn()->T> @Path)"},
      {"struct S<const B: bool = true, const C: char = 'x', T = <u8 as X>::Y>;", "struct S<CCT>"},
      {"struct S<T>(T,) where T: X,;", "struct S<T> where/1 (T @Path)"},
      {"struct S where Self: Sized;", "struct S where/1"},
      {"enum E<'a> where 'a: 'a {}", "enum E<L> where/1 {}"},
      // Any other item is taken as it is.
      {"fn f() {}", "other fn"},
      {"#[a] pub extern \"C\" fn f();", "other extern"},
      {"impl<T> X for Y<T> where T: Z {}", "other impl"},
      {"union!(x);", "other union"},
      {"macro_rules! m { () => {} }", "other macro_rules"},
      {"pub(crate) use a::{b, c};", "other use"},
      {"x y z ; ; {}", "other x"},
      {"", "other"},
  };
  for (const ItemCase& c : cases) {
    const Src s{std::string(c.source)};
    Result<Item> item = parse_item(s.all());
    // Fatal, since the lines below dereference the result. The message shows the parse error with
    // its position next to the source.
    ASSERT_TRUE(item.has_value()) << c.source << "\n  -> " << s.error(item.error());
    EXPECT_EQ(describe(*item), c.outline) << c.source;
    // The range of an item must cover the entire input, including leading attributes and the final
    // `;`. This holds for the unparsed other items and for empty input too.
    EXPECT_EQ(item->tokens.begin, s.all().begin) << c.source;
    EXPECT_EQ(item->tokens.end, s.all().end) << c.source;
    // Both entry points must agree on a struct. Other kinds are left out because parse_struct_item
    // rejects them, as the first rows of the reject table show.
    if (item->kind == Item::Kind::Struct) {
      Result<Item> as_struct = parse_struct_item(s.all());
      ASSERT_TRUE(as_struct.has_value()) << c.source;
      EXPECT_EQ(describe(*as_struct), c.outline) << c.source;
    }
  }
}

// The compiler hands a derive only what it parsed for the crate's edition: in
// edition 2015 `async`, `await`, `dyn` and `try` are names, and `dyn` names a
// type wherever no bound follows it.
TEST(ParseItem, AcceptsTheNamesOfEdition2015) {
  // What follows `dyn` decides its meaning: in `Vec<dyn>`, `dyn<u8>` and `<dyn as try>` it is a
  // name and the type is a path, while `dyn Tr`, `dyn 'a + Tr` and `dyn (Tr)` are trait objects.
  // In the same way `async ||` starts a closure and `await | 2` is an operator after a name.
  const std::vector<ItemCase> cases = {
      {"struct async { async: u8, await: u8, dyn: u8, try: u8 }",
       "struct async {async: u8 @Path, await: u8 @Path, dyn: u8 @Path, try: u8 @Path}"},
      {"enum try { async, await(dyn), dyn { try: async::await } }",
       "enum try {async, await (dyn @Path), dyn {try: async::await @Path}}"},
      {"union await { dyn: u8 }", "union await {dyn: u8 @Path}"},
      {"struct S<async, 'await, const try: usize>(async, fn(dyn: u8, try: u8));",
       "struct S<TLC> (async @Path, fn(dyn:u8,try:u8) @BareFn)"},
      {"struct T<X: async + dyn, Y: async::Tr>(Vec<dyn>, <dyn as try>::await, dyn<u8>) where "
       "async: dyn;",
       "struct T<TT> where/1 (Vec<dyn> @Path, <dyn as try>::await @Path, dyn<u8> @Path)"},
      {"enum E { A = await | 2, B = dyn + try, C = async || 1, D }",
       "enum E {A = await|2, B = dyn+try, C = async||1, D}"},
      // The later editions' keywords keep their meaning where one follows.
      {"struct K(dyn Tr, dyn ::a::Tr, dyn 'a + Tr, dyn ?Sized, dyn (Tr), dyn for<'a> Fn(&'a u8));",
       "struct K (dyn Tr @TraitObject, dyn::a::Tr @TraitObject, dyn'a+Tr @TraitObject, dyn?Sized "
       "@TraitObject, dyn(Tr) @TraitObject, dyn for<'a>Fn(&'a u8) @TraitObject)"},
      {"struct B<T: async Fn(), U: Fn() -> dyn>;", "struct B<TT>"},
  };
  for (const ItemCase& c : cases) {
    const Src s{std::string(c.source)};
    Result<Item> item = parse_item(s.all());
    ASSERT_TRUE(item.has_value()) << c.source << "\n  -> " << s.error(item.error());
    EXPECT_EQ(describe(*item), c.outline) << c.source;
  }
}

// A source that must be refused, with the full rendered error, so that both a shifted position and
// a reworded message fail the row.
struct RejectCase {
  std::string_view source;
  std::string_view error;  // "LINE:COL message"; 0:0 is the call site
  // Set for the rows that parse_item would accept or word differently, such as a well-formed enum;
  // they go through parse_struct_item instead.
  bool struct_only = false;
};

// Where the input ends decides the position. Inside a group it is the closing delimiter: in
// `struct S { a: }` the type is missing at the `}` in column 15. At the top level there is no such
// token, so `struct S` alone is reported at 0:0.
TEST(ParseItem, RejectsMalformedItemsWithLocatedMessages) {
  const std::vector<RejectCase> cases = {
      // A struct item wanted, something else given.
      {"enum E { A }", "1:1 expected `struct`", true},
      {"#[a]\npub(crate) enum E { A }", "2:12 expected `struct`", true},
      {"#[x] pub union U { a: u8 }", "1:10 expected `struct`", true},
      {"fn f() {}", "1:1 expected `struct`", true},
      {"#[a]", "0:0 unexpected end of input, expected `struct`", true},
      // Tokens after a complete item.
      {"struct S {} x", "1:13 unexpected token"},
      {"struct S;;", "1:10 unexpected token"},
      {"struct S(u8); struct T;", "1:15 unexpected token"},
      {"enum E {} ;", "1:11 unexpected token"},
      // Names and fields.
      {"struct _ {}", "1:8 expected identifier"},
      {"struct S { struct: u8 }", "1:12 expected identifier"},
      {"struct S { a u8 }", "1:14 expected `:`"},
      {"struct S { a: }", "1:15 unexpected end of input, expected type"},
      {"struct S { a: u8 b: u8 }", "1:18 expected `,`"},
      {"struct S { a: Vec<u8, }", "1:23 unexpected end of input, expected type"},
      {"struct S { a: &dyn A + B }", "1:22 expected `,`"},
      {"struct S { a: u8 = }", "1:20 unexpected end of input, expected expression"},
      {"struct S(u8 u16);", "1:13 expected `,`"},
      // Where the body and the `;` go.
      {"struct S", "0:0 unexpected end of input, expected one of: `where`, `{`, `(`, `;`"},
      {"struct S [u8]", "1:10 expected one of: `where`, `{`, `(`, `;`"},
      {"struct S(u8)", "0:0 unexpected end of input, expected `where` or `;`"},
      {"struct S(u8) x;", "1:14 expected `where` or `;`"},
      {"struct S<T>(T) where T: X", "0:0 unexpected end of input, expected `;`"},
      {"struct S<T> where T: X", "0:0 unexpected end of input, expected `{` or `;`"},
      {"struct S<T> where T: X [T];", "1:24 expected `{` or `;`"},
      {"struct S<T> where T {}", "1:21 expected `:`"},
      {"enum E", "0:0 unexpected end of input, expected `where` or `{`"},
      {"union U;", "1:8 expected `where` or `{`"},
      {"enum E<T> where T: X;", "1:21 expected `{`"},
      // Generics.
      {"struct S<T, struct> {}", "1:13 expected one of: lifetime, identifier, `const`, `>`"},
      {"struct S<T U> {}", "1:12 expected `,` or `>`"},
      {"struct S<const N> {}", "1:17 expected `:`"},
      {"struct S<const N: usize = > {}", "1:27 expected expression"},
      {"struct S<const N: usize = -x> {}", "1:28 expected literal"},
      // Variants.
      {"enum E { A = }", "1:14 unexpected end of input, expected expression"},
      {"enum E { A = , B }", "1:14 expected expression"},
      {"enum E { A B }", "1:12 expected `,`"},
      {"enum E { A(u8,,) }", "1:15 expected type"},
      // Attributes and visibility.
      {"#![inner] struct S;", "1:1 expected outer attribute"},
      {"# struct S;", "1:3 expected square brackets"},
      {"#(x) struct S;", "1:2 expected square brackets"},
      {"#[] struct S;", "1:3 unexpected end of input, expected identifier"},
      {"#[a b] struct S;", "1:5 expected one of: `=`, `(`, `[`, `{`"},
      {"#[a = ] struct S;", "1:7 unexpected end of input, expected expression"},
      {"#[a(x) y] struct S;", "1:8 unexpected token"},
      {"#[unsafe(a) b] struct S;", "1:13 unexpected token"},
      {"#[a::] struct S;", "1:6 unexpected end of input, expected identifier"},
      {"pub(in) struct S;", "1:7 unexpected end of input, expected identifier"},
      {"pub(in a b) struct S;", "1:10 unexpected token"},
      {"struct S { #[a] }", "1:17 unexpected end of input, expected identifier"},
  };
  for (const RejectCase& c : cases) {
    const Src s{std::string(c.source)};
    Result<Item> item = c.struct_only ? parse_struct_item(s.all()) : parse_item(s.all());
    // The dereference in the message is evaluated only when the assertion fails, which is when
    // there is an item to print.
    ASSERT_FALSE(item.has_value()) << c.source << " parsed as " << describe(*item);
    EXPECT_EQ(s.error(item.error()), c.error) << c.source;
  }
}

// The second argument is the span used when the input runs out at the top level. The table above
// leaves it out and sees 0:0; here the number 7 must come back unchanged as both ends of the
// error.
TEST(ParseItem, ScopeOfEndOfInputErrorsIsTheCallerGiven) {
  const Src s{"struct S"};
  Result<Item> item = parse_struct_item(s.all(), 7);
  ASSERT_FALSE(item.has_value());
  EXPECT_EQ(item.error().first, 7u);
  EXPECT_EQ(item.error().last, 7u);
}

// Pins down which tokens belong to each node, since the outlines cannot show it. Separating commas
// stay outside parameters and fields, attributes stay inside, and the `:` and `=` are in the
// parameter but in neither its bounds nor its default.
TEST(ParseItem, NodeRangesAreExact) {
  const Src s{
      "#[x] pub(crate) struct S<#[p] 'a: 'b, T: A<B<C>> = u8, const N: usize = { 3 }> "
      "where T: X, 'a: 'b, { #[f] #[g] pub a: &'a T, b: [u8; N], }"};
  Result<Item> item = parse_struct_item(s.all());
  ASSERT_TRUE(item.has_value()) << s.error(item.error());
  EXPECT_EQ(text(item->vis.tokens), "pub(crate)");
  EXPECT_EQ(item->vis.kind, Visibility::Kind::Restricted);
  // The keyword is a pointer to one token, so a range of length one is built around it to print
  // it.
  EXPECT_EQ(text({item->keyword, item->keyword + 1}), "struct");

  const Generics& g = item->generics;
  // Unlike the ranges of single parameters, this one includes the angle brackets themselves.
  EXPECT_EQ(text(g.params_range()), "<#[p]'a:'b,T:A<B<C>>=u8,const N:usize={3}>");
  ASSERT_EQ(g.params.size(), 3u);
  EXPECT_EQ(text(g.params[0].tokens), "#[p]'a:'b");
  // The quote is a token of its own, so the name of a lifetime does not contain it.
  EXPECT_EQ(g.params[0].ident.text, "a");
  EXPECT_EQ(text(g.params[0].bounds), "'b");
  EXPECT_EQ(text(g.params[1].tokens), "T:A<B<C>>=u8");
  // The nested `>>` belongs to the bound, which must end at the `=` and not at the first `>`.
  EXPECT_EQ(text(g.params[1].bounds), "A<B<C>>");
  EXPECT_EQ(text(g.params[1].default_), "u8");
  EXPECT_EQ(text(g.params[2].ty), "usize");
  EXPECT_EQ(text(g.params[2].default_), "{3}");
  // What follows the colon of a const parameter is its type and is stored in ty, so bounds stays
  // empty.
  EXPECT_TRUE(g.params[2].bounds.empty());

  ASSERT_TRUE(g.where_clause.has_value());
  EXPECT_EQ(text({g.where_clause->where_token, g.where_clause->where_token + 1}), "where");
  // The trailing comma is part of the range, unlike in fields, and predicates_in must still count
  // 2.
  EXPECT_EQ(text(g.where_clause->predicates), "T:X,'a:'b,");
  EXPECT_EQ(predicates_in(*g.where_clause), 2u);

  ASSERT_EQ(item->fields.fields.size(), 2u);
  EXPECT_EQ(text(item->fields.fields[0].tokens), "#[f]#[g]pub a:&'a T");
  EXPECT_EQ(item->fields.fields[0].attrs.size(), 2u);
  EXPECT_EQ(text(item->fields.fields[1].tokens), "b:[u8;N]");
  // group points at the opening delimiter, from which its link leads to the closer.
  EXPECT_EQ(text({item->fields.group, item->fields.group + 1}), "{");

  const Src e{"enum E { #[a] A(u8) = 3, B { x: u8 } }"};
  Result<Item> en = parse_item(e.all());
  ASSERT_TRUE(en.has_value()) << e.error(en.error());
  // The range of a variant runs from its attributes through its discriminant, and stops before the
  // comma.
  EXPECT_EQ(text(en->variants[0].tokens), "#[a]A(u8)=3");
  EXPECT_EQ(text(en->variants[1].tokens), "B{x:u8}");
  EXPECT_EQ(en->variants[1].fields.kind, Fields::Kind::Named);
  EXPECT_EQ(en->variants[0].fields.group->delim, Delimiter::Paren);
}

TEST(ParseItem, ClosingAngleOfNestedArgumentsIsItsOwnToken) {
  // `>>` and `>>>` come as joint `>` puncts; the list ends at the last one.
  const Src s{"struct S<T: A<B<C>>>;"};
  Result<Item> item = parse_struct_item(s.all());
  ASSERT_TRUE(item.has_value()) << s.error(item.error());
  // The tokens are struct, S, `<`, T, `:`, A, `<`, B, `<`, C, three `>` and `;`, 14 in all. The
  // list opens at index 2 and closes at index 12, the one before the semicolon; stopping at index
  // 10 would take the bracket of `B<C>` for it.
  EXPECT_EQ(item->generics.gt, &s.tokens[s.tokens.size() - 2]);
  EXPECT_EQ(item->generics.lt, &s.tokens[2]);
}

// The clause is present though its range is empty. Code that copies generics has to tell this from
// a missing clause, so the optional and the range are checked apart.
TEST(ParseItem, WhereClauseWithoutPredicates) {
  const Src s{"struct S<T> where {}"};
  Result<Item> item = parse_struct_item(s.all());
  ASSERT_TRUE(item.has_value()) << s.error(item.error());
  ASSERT_TRUE(item->generics.where_clause.has_value());
  EXPECT_TRUE(item->generics.where_clause->predicates.empty());
  EXPECT_EQ(predicates_in(*item->generics.where_clause), 0u);
}

// ---------------------------------------------------------------------------
// Attributes and visibility

TEST(ParseAttributes, FillPathMetaArgsAndValue) {
  // An `unsafe(...)` wrapper is looked through for the path, meta and value, but the tokens of the
  // attribute still include it. The doc comment at the end arrives as an ordinary `doc` attribute
  // and makes the ninth entry.
  const Src s{
      "#[derive(A, B)] #[doc = r\"x\"] #[a::b[1]] #[c{2}] #[plain] #[unsafe(no_mangle)] "
      "#[unsafe(export_name = \"f\")] "
      "#[::d]\n/// doc\nstruct S;"};
  Result<Item> item = parse_struct_item(s.all());
  ASSERT_TRUE(item.has_value()) << s.error(item.error());
  // One expected attribute. args is the text of the token that opens the arguments: a delimiter
  // for a list, `=` for a name with a value, and empty for a bare path.
  struct Expect {
    std::string_view path;
    Attribute::Meta meta;
    std::string_view args;
    std::string_view value;
    std::string_view tokens;
  };
  using M = Attribute::Meta;
  const std::vector<Expect> expected = {
      {"derive", M::List, "(", "A,B", "#[derive(A,B)]"},
      {"doc", M::NameValue, "=", "r\"x\"", "#[doc=r\"x\"]"},
      {"a::b", M::List, "[", "1", "#[a::b[1]]"},
      {"c", M::List, "{", "2", "#[c{2}]"},
      {"plain", M::Path, "", "", "#[plain]"},
      {"no_mangle", M::Path, "", "", "#[unsafe(no_mangle)]"},
      {"export_name", M::NameValue, "=", "\"f\"", "#[unsafe(export_name=\"f\")]"},
      {"::d", M::Path, "", "", "#[::d]"},
      {"doc", M::NameValue, "=", "r\" doc\"", "#[doc=r\" doc\"]"},
  };
  // Fatal, because the loop indexes both vectors by the same counter.
  ASSERT_EQ(item->attrs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Attribute& a = item->attrs[i];
    EXPECT_EQ(text(a.path), expected[i].path) << i;
    EXPECT_EQ(a.meta, expected[i].meta) << i;
    // A bare path has a null args pointer, which is written as an empty string here to fit the
    // table.
    EXPECT_EQ(a.args == nullptr ? "" : std::string(a.args->str()), expected[i].args) << i;
    EXPECT_EQ(text(a.value), expected[i].value) << i;
    EXPECT_EQ(text(a.tokens), expected[i].tokens) << i;
  }
  // The path must be that one identifier and nothing more: `a::b` does not match `a`, and the
  // leading colons keep `::d` from matching `d`. The sixth entry matches `no_mangle` through its
  // wrapper.
  EXPECT_TRUE(item->attrs[0].path_is_ident("derive"));
  EXPECT_FALSE(item->attrs[2].path_is_ident("a"));
  EXPECT_TRUE(item->attrs[5].path_is_ident("no_mangle"));
  EXPECT_FALSE(item->attrs[7].path_is_ident("d"));
  // A list's argument group closes where its value ends.
  EXPECT_EQ(item->attrs[0].args + item->attrs[0].args->link, item->attrs[0].value.end);
}

// Parentheses after `pub` restrict it only if they hold `crate`, `self` or `super` alone, or begin
// with `in`. Otherwise they start the type of the field, so `pub (crate::A)` is a public field
// with a parenthesized type, and a look at the first word would not be enough to tell.
TEST(ParseVisibility, KindsAndTupleFieldTypesAfterPub) {
  struct Case {
    std::string_view source;
    Visibility::Kind kind;
    std::string_view vis;
    std::string_view type;
  };
  using K = Visibility::Kind;
  const std::vector<Case> cases = {
      {"struct S(u8);", K::Inherited, "", "u8 @Path"},
      {"struct S(pub u8);", K::Public, "pub", "u8 @Path"},
      {"struct S(pub(crate) u8);", K::Restricted, "pub(crate)", "u8 @Path"},
      {"struct S(pub(self) u8);", K::Restricted, "pub(self)", "u8 @Path"},
      {"struct S(pub(super) u8);", K::Restricted, "pub(super)", "u8 @Path"},
      {"struct S(pub(in crate::a) u8);", K::Restricted, "pub(in crate::a)", "u8 @Path"},
      {"struct S(pub (A, B));", K::Public, "pub", "(A,B) @Tuple"},
      {"struct S(pub (crate::A));", K::Public, "pub", "(crate::A) @Paren"},
      {"struct S(pub (self::A, B));", K::Public, "pub", "(self::A,B) @Tuple"},
      {"struct S(pub ());", K::Public, "pub", "() @Tuple"},
  };
  for (const Case& c : cases) {
    const Src s{std::string(c.source)};
    Result<Item> item = parse_struct_item(s.all());
    ASSERT_TRUE(item.has_value()) << c.source << "\n  -> " << s.error(item.error());
    // Guards the index on the next line; a wrong split could leave the struct without fields.
    ASSERT_FALSE(item->fields.fields.empty()) << c.source;
    const Field& f = item->fields.fields[0];
    EXPECT_EQ(f.vis.kind, c.kind) << c.source;
    EXPECT_EQ(text(f.vis.tokens), c.vis) << c.source;
    EXPECT_EQ(describe(f.ty), c.type) << c.source;
  }
}

// ---------------------------------------------------------------------------
// Types

struct TypeCase {
  std::string_view source;
  TypeKind kind;
};

// Close neighbours with different kinds sit side by side: `(A)` is Paren but `(A,)` is Tuple,
// `[T]` is Slice but `[T; 4]` is Array, and `A` becomes TraitObject as soon as `+ Send` follows.
// `Fn(u8) -> u8` without a `+` remains a Path.
TEST(ParseType, EveryTypeForm) {
  using K = TypeKind;
  const std::vector<TypeCase> cases = {
      {"u8", K::Path},
      {"::std::vec::Vec<u8>", K::Path},
      {"Vec::<u8>", K::Path},
      {"a::b<'a, T, 3, {N}, -1, true, 'x', Item = T, N = 3, M = { 1 }, Item: Clone + 'a, Item<'x> "
       "= &'x u8>",
       K::Path},
      {"HashMap<K, Vec<Vec<u8>>>", K::Path},
      {"Vec<Vec<Vec<u8>>>", K::Path},
      {"Box<dyn Fn(A, B) -> C + Send + 'a>", K::Path},
      {"Box<dyn Fn() -> Vec<u8>>", K::Path},
      {"<T as Trait>::X", K::Path},
      {"<T>::X", K::Path},
      {"<Vec<T> as a::Tr<U>>::Assoc<'a>::More", K::Path},
      {"<<A as B>::C as D>::E", K::Path},
      {"Self", K::Path},
      {"self::A", K::Path},
      {"super::super::A", K::Path},
      {"crate::A", K::Path},
      {"r#type::r#struct", K::Path},
      {"Fn(u8) -> u8", K::Path},
      {"FnMut()", K::Path},
      {"Vec<impl Trait + Send>", K::Path},
      {"T<{ N + 1 }>", K::Path},
      {"Foo<'static, '_>", K::Path},
      {"&T", K::Reference},
      {"&'a mut T", K::Reference},
      {"&&T", K::Reference},
      {"&&&'a &mut T", K::Reference},
      {"&mut &'static str", K::Reference},
      {"&dyn A", K::Reference},
      {"&(dyn A + Send)", K::Reference},
      {"*const T", K::Ptr},
      {"*mut *const u8", K::Ptr},
      {"()", K::Tuple},
      {"(A,)", K::Tuple},
      {"(A, B)", K::Tuple},
      {"(A, B,)", K::Tuple},
      {"(A)", K::Paren},
      {"(dyn A + Send)", K::Paren},
      {"[T; 4]", K::Array},
      {"[u8; 4 * size_of::<u32>()]", K::Array},
      {"[[u8; 2]; N]", K::Array},
      {"[T]", K::Slice},
      {"fn()", K::BareFn},
      {"fn(u8) -> u8", K::BareFn},
      {"for<'a> unsafe extern \"C\" fn(a: &'a u8, _: u16, ...) -> !", K::BareFn},
      {"extern fn(args: ...)", K::BareFn},
      {"unsafe fn(#[attr] x: u8, a::B)", K::BareFn},
      {"fn() -> fn() -> u8", K::BareFn},
      {"impl Trait + 'a", K::ImplTrait},
      {"impl Fn() -> u8 + Send", K::ImplTrait},
      {"impl Sized + use<'a, T>", K::ImplTrait},
      {"impl ?Sized + for<'a> Tr<'a>", K::ImplTrait},
      {"dyn Trait + Send + 'a", K::TraitObject},
      {"dyn for<'a> Fn(&'a u8)", K::TraitObject},
      {"dyn (A) + Send", K::TraitObject},
      {"dyn A +", K::TraitObject},
      {"for<'a> Fn(&'a u8) + Send", K::TraitObject},
      {"A + Send", K::TraitObject},
      {"(A) + Send", K::TraitObject},
      {"::a::B + 'static", K::TraitObject},
      {"!", K::Never},
      {"_", K::Infer},
      {"m!(x)", K::Macro},
      {"a::m![x]", K::Macro},
      {"m! { x }", K::Macro},
  };
  for (const TypeCase& c : cases) {
    const Src s{std::string(c.source)};
    Result<Type> t = type_of(s);
    ASSERT_TRUE(t.has_value()) << c.source << "\n  -> " << s.error(t.error());
    // Compares names and not enum values, so a failure reads as words. One side is made a
    // std::string because two char pointers would be compared by address.
    EXPECT_EQ(kind_name(t->kind), std::string(kind_name(c.kind))) << c.source;
    // The range must start and end with the input, so that a leading `for<'a>` or a trailing `+`
    // is not lost.
    EXPECT_EQ(t->tokens.begin, s.all().begin) << c.source;
    EXPECT_EQ(t->tokens.end, s.all().end) << c.source;
  }
}

// These are bare types, so running out of input at the top level gives 0:0, while `[u8;]` ends
// inside a group and is reported at its closer, 1:5.
TEST(ParseType, RejectsMalformedTypes) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"", "0:0 unexpected end of input, expected type"},
      {"&", "0:0 unexpected end of input, expected type"},
      {"struct", "1:1 expected type"},
      {"'a", "1:1 expected type"},
      {"3", "1:1 expected type"},
      {"{ u8 }", "1:1 expected type"},
      {"*u8", "1:2 expected `const` or `mut`"},
      {"Vec<u8", "0:0 unexpected end of input, expected `,` or `>`"},
      {"Vec<u8 u16>", "1:8 expected `,` or `>`"},
      {"[u8;]", "1:5 unexpected end of input, expected expression"},
      {"[u8, 4]", "1:4 expected `;`"},
      {"(u8 u16)", "1:5 expected `,`"},
      {"impl", "0:0 unexpected end of input, expected trait bound"},
      {"a::", "0:0 unexpected end of input, expected identifier"},
      {"a::<", "0:0 unexpected end of input, expected type"},
      {"<T as Trait>", "0:0 unexpected end of input, expected `::`"},
      {"<T Trait>::X", "1:4 expected `as` or `>`"},
      {"<T as Trait::X", "0:0 unexpected end of input, expected `>`"},
      {"m!", "0:0 unexpected end of input, expected one of: `(`, `[`, `{`"},
      {"fn", "0:0 unexpected end of input, expected parentheses"},
      {"unsafe u8", "1:8 expected `fn`"},
      {"fn(u8) -> ", "0:0 unexpected end of input, expected type"},
      {"&dyn A + B", "1:8 unexpected token"},
      {"for<'a>", "0:0 unexpected end of input, expected identifier"},
      {"for<3> fn()", "1:5 expected lifetime"},
      {"Fn(u8,,)", "1:7 expected type"},
      {"A<B = >", "1:7 expected type"},
  };
  for (const auto& [source, error] : cases) {
    const Src s{std::string(source)};
    Result<Type> t = type_of(s);
    ASSERT_FALSE(t.has_value()) << source << " parsed as " << describe(*t);
    EXPECT_EQ(s.error(t.error()), error) << source;
  }
}

// Parentheses and invisible groups come off, down to a type that is
// neither; a tuple stays a tuple however deep it stands.
TEST(ParseType, PeelTypeTakesOffTheGroupsAroundAType) {
  // With 200 pairs, the last two rows check peeling at depth. In the final one the comma makes the
  // innermost pair a tuple, so 199 pairs come off and `(A,)` is left.
  const std::string deep(200, '(');
  const std::string closes(200, ')');
  // In these sources `(@` and `@)` stand for the delimiters of an invisible group, which text
  // prints as guillemets. The expected column shows that peeling stops at the first type that is
  // no group: `((()))` loses two pairs and keeps the empty tuple.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"&u8", "&u8"},
      {"(&u8)", "&u8"},
      {"((&'a mut T))", "&'a mut T"},
      {"(@ (@ &u8 @) @)", "&u8"},
      {"((@ (dyn A + Send) @))", "dyn A+Send"},
      {"((A,))", "(A,)"},
      {"(((A, B)))", "(A,B)"},
      {"((()))", "()"},
      {"((Vec<(A, B)>))", "Vec<(A,B)>"},
      {"(A,)", "(A,)"},
      {deep + "&u8" + closes, "&u8"},
      {deep + "A," + closes, "(A,)"},
  };
  for (const auto& [source, peeled] : cases) {
    const Src s{source};
    Result<Type> t = type_of(s);
    // The deep rows are over 400 characters long, so messages show just the first 40.
    ASSERT_TRUE(t.has_value()) << source.substr(0, 40);
    EXPECT_EQ(text(peel_type(*t).tokens), peeled) << source.substr(0, 40);
  }
}

TEST(ParseType, ErrorAtTheEndOfAGroupPointsAtItsCloser) {
  const Src s{"(Vec<u8)"};
  Parser p = testing::parser_over(s.tokens);
  Result<Parser> inner = p.parse_group(Delimiter::Paren);
  ASSERT_TRUE(inner.has_value());
  Result<Type> t = inner->parse_type();
  ASSERT_FALSE(t.has_value());
  // The `)` is at column 8. The same `Vec<u8` without parentheses is reported at 0:0 in the table
  // of malformed types.
  EXPECT_EQ(s.error(t.error()), "1:8 unexpected end of input, expected `,` or `>`");
}

// ---------------------------------------------------------------------------
// Paths

// The arena of the paths the tests read, which outlives them all.
NodeArena& paths() {
  // Built on the first call and shared by all later ones. As a function-local static it lasts
  // until the program exits, so no test has to own the segments that its paths refer to.
  static NodeStore store;
  return store.arena();
}

// Prints segments with ` :: ` between them and each angle-bracket argument as its kind and tokens,
// for example `Vec<T[u8]>`.
std::string describe(const Path& p) {
  std::string out = p.leading_colon ? "::" : "";
  for (std::size_t i = 0; i < p.segments.size(); ++i) {
    const PathSegment& seg = p.segments[i];
    if (i != 0) out += " :: ";
    out += seg.ident.raw ? "r#" : "";
    out += std::string_view(seg.ident.text);
    // Parenthesized arguments are only noted, not listed, so `Fn(u8) -> bool` prints as `Fn(..)`.
    if (seg.args_kind == PathSegment::Args::Paren) out += "(..)";
    if (seg.args_kind != PathSegment::Args::Angle) continue;
    out += "<";
    for (const GenericArg& a : seg.args) {
      // Indexed by the numeric value of the argument's kind, so the order here must follow that
      // enum. A kind added there needs an entry, or the lookup would run past the array.
      static constexpr const char* kKinds[] = {"L", "T", "C", "AT", "AC", "B"};
      out += kKinds[static_cast<int>(a.kind)];
      out += "[" + text(a.tokens) + "]";
    }
    out += ">";
  }
  return out;
}

// The two colons before arguments leave no trace, so `Vec::<u8>` gives the same segment as
// `Vec<u8>`. `Item = u8`, `N = 3` and `Item: Clone` look alike at the start but are three kinds,
// AT, AC and B. An invisible group around the path is looked through.
TEST(TypePath, BuildsSegmentsAndArgumentsOfPathTypes) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"u8", "u8"},
      {"::std::Vec::<u8>", "::std :: Vec<T[u8]>"},
      {"a::b<'a, T, 3, -1, {N}, Item = u8, N = 3, Item: Clone + 'a>::c",
       "a :: b<L['a]T[T]C[3]C[-1]C[{N}]AT[Item=u8]AC[N=3]B[Item:Clone+'a]> :: c"},
      {"Fn(u8) -> bool", "Fn(..)"},
      {"Self", "Self"},
      {"r#type", "r#type"},
      {"Vec<Vec<u8>>", "Vec<T[Vec<u8>]>"},
      {"(@Option<u8>@)", "Option<T[u8]>"},
  };
  for (const auto& [source, outline] : cases) {
    const Src s{std::string(source)};
    Result<Type> t = type_of(s);
    ASSERT_TRUE(t.has_value()) << source;
    Optional<Path> path = type_path(*t, paths());
    ASSERT_TRUE(path.has_value()) << source;
    EXPECT_EQ(describe(*path), outline) << source;
  }

  const Src s{"a::b<T, &'a U>::c"};
  Result<Type> t = type_of(s);
  ASSERT_TRUE(t.has_value());
  Optional<Path> path = type_path(*t, paths());
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(text(path->tokens), "a::b<T,&'a U>::c");
  // The range of a segment includes its arguments but not the `::` on either side.
  EXPECT_EQ(text(path->segments[1].tokens), "b<T,&'a U>");
  EXPECT_EQ(describe(path->segments[1].args[1].type), "&'a U @Reference");
  // Tokens 0 to 3 are `a`, two colons and `b`, so the identifier of the second segment must keep
  // the span of token 3.
  EXPECT_EQ(path->segments[1].ident.span, s.tokens[3].span);
}

// `<T as X>::Y` has the kind Path and is still refused, as segments alone could not express the
// part in angle brackets. Visible parentheses are not looked through; invisible ones are, but `&T`
// inside them is no path.
TEST(TypePath, IsNulloptForOtherForms) {
  for (std::string_view source :
       {"<T as X>::Y", "<T>::Y", "&T", "(A)", "A + Send", "m!()", "[u8]", "dyn A", "(@&T@)"}) {
    const Src s{std::string(source)};
    Result<Type> t = type_of(s);
    ASSERT_TRUE(t.has_value()) << source;
    EXPECT_FALSE(type_path(*t, paths()).has_value()) << source;
  }
}

// Takes off exactly one reference with its lifetime and `mut`, so `&&T` gives `&T` and not `T`.
TEST(ReferenceInner, GivesTheReferencedType) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"&T", "T @Path"},
      {"&'a mut Vec<u8>", "Vec<u8> @Path"},
      {"&&T", "&T @Reference"},
      {"&mut dyn A", "dyn A @TraitObject"},
      {"&'static [u8]", "[u8] @Slice"},
      {"(@&'a T@)", "T @Path"},
  };
  for (const auto& [source, inner] : cases) {
    const Src s{std::string(source)};
    Result<Type> t = type_of(s);
    ASSERT_TRUE(t.has_value()) << source;
    std::optional<Type> r = tools::reference_inner(*t);
    ASSERT_TRUE(r.has_value()) << source;
    EXPECT_EQ(describe(*r), inner) << source;
  }
  // The parenthesized `(&T)` is refused although an invisible group around a reference is
  // accepted; a caller that wants both has to use peel_type first.
  for (std::string_view source : {"T", "*const T", "(&T)", "[&T]"}) {
    const Src s{std::string(source)};
    Result<Type> t = type_of(s);
    ASSERT_TRUE(t.has_value()) << source;
    EXPECT_FALSE(tools::reference_inner(*t).has_value()) << source;
  }
}

TEST(ParsePath, AttributeValues) {
  const std::vector<std::pair<std::string_view, std::string_view>> ok = {
      {"norvane::extract::State", "norvane :: extract :: State"},
      {"MyRejection<T>", "MyRejection<T[T]>"},
      {"::a::b", "::a :: b"},
      {"crate::R", "crate :: R"},
  };
  for (const auto& [source, outline] : ok) {
    const Src s{std::string(source)};
    Parser p = testing::parser_over(s.tokens);
    Result<Path> path = p.parse_path(paths());
    ASSERT_TRUE(path.has_value()) << source << "\n  -> " << s.error(path.error());
    EXPECT_EQ(describe(*path), outline) << source;
    // Makes sure that the arguments were consumed with the path, as `MyRejection` alone would be a
    // valid path too.
    EXPECT_TRUE(p.eof()) << source;
  }

  // A path stops at the first token that cannot continue it.
  const Src rest{"a::b c"};
  Parser p = testing::parser_over(rest.tokens);
  ASSERT_TRUE(p.parse_path(paths()).has_value());
  // The token that ends the path stays in the parser for the caller to read.
  EXPECT_EQ(text(p.rest()), "c");

  // `<T as X>::Y` is valid as a type, yet parse_path wants an identifier first and stops at its
  // `<`. In `a::3` the colons promise another segment, so the error is at the `3` in column 4.
  const std::vector<std::pair<std::string_view, std::string_view>> bad = {
      {"", "0:0 unexpected end of input, expected identifier"},
      {"struct", "1:1 expected identifier"},
      {"<T as X>::Y", "1:1 expected identifier"},
      {"a::3", "1:4 expected identifier"},
  };
  for (const auto& [source, error] : bad) {
    const Src s{std::string(source)};
    Result<Path> path = testing::parser_over(s.tokens).parse_path(paths());
    ASSERT_FALSE(path.has_value()) << source;
    EXPECT_EQ(s.error(path.error()), error) << source;
  }

  // Inside a group, the end of input is the group's closing delimiter.
  const Src group{"via(  )"};
  Parser outer = testing::parser_over(group.tokens);
  // Steps over `via`, which leaves the parser at the group.
  outer.advance();
  Result<Parser> inner = outer.parse_group(Delimiter::Paren);
  ASSERT_TRUE(inner.has_value());
  Result<Path> path = inner->parse_path(paths());
  ASSERT_FALSE(path.has_value());
  // The closer of `via(  )` is at column 7, after three letters, the opener and two blanks.
  EXPECT_EQ(group.error(path.error()), "1:7 unexpected end of input, expected identifier");
}

// ---------------------------------------------------------------------------
// Parser basics

TEST(Parser, GroupsIdentsPunctsAndEof) {
  const Src s{"a [x] {y} r#type self , ( z )"};
  Parser p = testing::parser_over(s.tokens);
  // Lookahead counts whole groups as one step: after `a` comes `[`, and the next is `{`, not the
  // `x` inside the brackets. Past the last tree the result is null.
  EXPECT_EQ(p.peek_nth(1)->str(), "[");
  EXPECT_EQ(p.peek_nth(2)->str(), "{");
  EXPECT_EQ(p.peek_nth(9), nullptr);

  Result<Ident> a = p.parse_ident();
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->text, "a");

  const std::vector<std::pair<Delimiter, std::string_view>> wrong = {
      {Delimiter::Paren, "1:3 expected parentheses"},
      {Delimiter::Brace, "1:3 expected curly braces"},
  };
  // A refused delimiter consumes nothing, so the same parser is asked twice in vain and then
  // yields the bracket group below.
  for (const auto& [d, error] : wrong) {
    Result<Parser> g = p.parse_group(d);
    ASSERT_FALSE(g.has_value());
    EXPECT_EQ(s.error(g.error()), error);
  }
  Result<Parser> bracket = p.parse_group(Delimiter::Bracket);
  ASSERT_TRUE(bracket.has_value());
  // The inner parser sees just the contents, without the brackets, while the outer one has already
  // moved past the group.
  EXPECT_EQ(text(bracket->rest()), "x");
  EXPECT_EQ(s.error(bracket->expect_eof().error()), "1:4 unexpected token");
  EXPECT_EQ(s.error(p.parse_group(Delimiter::Bracket).error()), "1:7 expected square brackets");

  // advance takes a complete group and returns its range with both delimiters.
  EXPECT_EQ(text(p.advance()), "{y}");
  Result<Ident> raw = p.parse_ident();
  ASSERT_TRUE(raw.has_value());
  EXPECT_TRUE(raw->raw);
  EXPECT_EQ(raw->text, "type");
  // The text is `type`, but a raw name does not count as the keyword, just as with is_ident on
  // tokens.
  EXPECT_FALSE(raw->is("type"));
  EXPECT_EQ(s.error(p.parse_ident().error()), "1:18 expected identifier");
  // `self` was refused as an identifier and is still the next token, so it has to be skipped by
  // hand to reach the comma.
  p.advance();
  EXPECT_EQ(s.error(p.parse_punct(';').error()), "1:23 expected `;`");
  // Succeeds because the failed attempt at `;` left the comma in place.
  ASSERT_TRUE(p.parse_punct(',').has_value());
  Result<Parser> paren = p.parse_group(Delimiter::Paren);
  ASSERT_TRUE(paren.has_value());
  paren->advance();
  EXPECT_TRUE(paren->eof());
  // Column 29 is the closing parenthesis: the inner parser reports the end of its group, while the
  // outer one, at the end of the file, gives 0:0 below.
  EXPECT_EQ(s.error(paren->parse_punct(',').error()), "1:29 unexpected end of input, expected `,`");
  EXPECT_TRUE(p.eof());
  EXPECT_TRUE(p.expect_eof().has_value());
  EXPECT_EQ(s.error(p.parse_group(Delimiter::Paren).error()),
            "0:0 unexpected end of input, expected parentheses");
}

// A Lookahead remembers what was asked for in vain and lists it in the order of the questions. The
// wording depends on the number: one item alone, two joined by `or`, three introduced by `one
// of:`.
TEST(Parser, LookaheadMessages) {
  const Src s{"x"};
  Parser p = testing::parser_over(s.tokens);
  Lookahead one(p);
  EXPECT_FALSE(one.peek_ident("a", "`a`"));
  EXPECT_EQ(s.error(one.error()), "1:1 expected `a`");
  EXPECT_FALSE(one.peek_ident("b", "`b`"));
  // Asking for the error does not clear the list, so the same object now names both words.
  EXPECT_EQ(s.error(one.error()), "1:1 expected `a` or `b`");
  Lookahead la(p);
  EXPECT_FALSE(la.peek_ident("via", "`via`"));
  EXPECT_FALSE(la.peek_ident("y", "`y`"));
  EXPECT_FALSE(la.peek_ident("state", "`state`"));
  EXPECT_EQ(s.error(la.error()), "1:1 expected one of: `via`, `y`, `state`");
  Lookahead hit(p);
  // A match is reported without consuming the token, so p can still step over it below.
  EXPECT_TRUE(hit.peek_ident("x", "`x`"));

  p.advance();
  Lookahead end(p);
  EXPECT_FALSE(end.peek_ident("skip", "`skip`"));
  // At the end of input the message gets a prefix, and the list of expected words is kept.
  EXPECT_EQ(s.error(end.error()), "0:0 unexpected end of input, expected `skip`");
}

// ---------------------------------------------------------------------------
// Invisible groups

TEST(InvisibleGroups, AreLookedThroughAndKeptWhole) {
  // The empty group in front of `u16` contributes nothing and is skipped, so the type of `c` is a
  // plain path without guillemets.
  const Src s{"(@pub@) struct S { a: (@Vec<u8>@), b: &(@u8@), c: (@@) u16 } "};
  Result<Item> item = parse_struct_item(s.all());
  ASSERT_TRUE(item.has_value()) << s.error(item.error());
  EXPECT_EQ(item->vis.kind, Visibility::Kind::Public);
  EXPECT_EQ(text(item->vis.tokens), "«pub»");
  // A group around a complete type is a node of its own, with the kind Group. Under `&` the outer
  // type is a Reference and the group is what it refers to.
  EXPECT_EQ(describe(*item), "struct S {a: «Vec<u8>» @Group, b: &«u8» @Reference, c: u16 @Path}");
  Optional<Path> path = type_path(item->fields.fields[0].ty, paths());
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(describe(*path), "Vec<T[u8]>");
  std::optional<Type> inner = tools::reference_inner(item->fields.fields[1].ty);
  ASSERT_TRUE(inner.has_value());
  // The group is kept in the result, so its tokens can be passed on whole.
  EXPECT_EQ(describe(*inner), "«u8» @Group");

  const Parser p = testing::parser_over(s.tokens);
  // Peeking skips the invisible opener and shows `pub`, and the next step is `struct`, so the
  // delimiters are not counted.
  EXPECT_EQ(p.peek()->str(), "pub");
  EXPECT_TRUE(p.peek_ident("pub"));
  EXPECT_TRUE(p.peek_nth(1)->is_ident("struct"));
}

// A macro's fragment (`$t:ty`) arrives in invisible groups whose delimiters
// carry the fragment's place in the macro's body; an error over it belongs on
// the caller's tokens inside.
TEST(InvisibleGroups, AnErrorOverAFragmentSpansTheTokensInside) {
  struct Case {
    const char* source;
    const char* first;
    const char* last;
  };
  // In the first row both layers lie around the entire range, so the error runs from `Vec` at
  // column 6 to the `>` at column 12. In the last row the group is followed by `b`, so the range
  // is not one group and keeps its outer ends.
  for (const Case& c : {
           Case{"(@(@ Vec<u8> @)@)", "1:6", "1:12"},  // nested: inside both
           Case{"(@ @)", "1:1", "1:5"},               // empty: nothing inside to point at
           Case{"(@ a @) b", "1:1", "1:9"},           // a group that is not the whole node
       }) {
    const Src s{c.source};
    const Error e = Error::over(s.all(), message(Diag::UnexpectedToken));
    EXPECT_EQ(s.at(e.first), c.first) << c.source;
    EXPECT_EQ(s.at(e.last), c.last) << c.source;
  }
}

TEST(InvisibleGroups, InExpressionsAttributesAndArguments) {
  const Src s{
      "#[(@doc = \"x\"@)] #[a = (@1@)] enum E { A = (@1 + 2@), B(T<(@N + 1@)>), C((@pub(crate)@) "
      "u8) }"};
  Result<Item> item = parse_item(s.all());
  ASSERT_TRUE(item.has_value()) << s.error(item.error());
  EXPECT_TRUE(item->attrs[0].path_is_ident("doc"));
  EXPECT_EQ(item->attrs[0].meta, Attribute::Meta::NameValue);
  // The group here covers `doc = "x"`, more than the value, so no guillemets appear. In the next
  // attribute it surrounds just the value and stays, giving «1».
  EXPECT_EQ(text(item->attrs[0].value), "\"x\"");
  EXPECT_EQ(text(item->attrs[1].value), "«1»");
  EXPECT_EQ(text(item->variants[0].discriminant), "«1+2»");
  Optional<Path> path = type_path(item->variants[1].fields.fields[0].ty, paths());
  ASSERT_TRUE(path.has_value());
  // A group holding `N + 1` is classified by its contents, so it is a const argument although it
  // starts with a name.
  EXPECT_EQ(describe(*path), "T<C[«N+1»]>");
  const Field& c = item->variants[2].fields.fields[0];
  // The restriction is recognized through the group, and the field range below still begins with
  // the group's opener.
  EXPECT_EQ(c.vis.kind, Visibility::Kind::Restricted);
  EXPECT_EQ(text(c.tokens), "«pub(crate)»u8");
}

// A range takes in an invisible delimiter only together with its partner. The group over `a: u8,
// b: u16` opens before one field and closes after the other, so neither shows it, while the one
// around `d` lies within a single field and is kept.
TEST(InvisibleGroups, NodeRangesStayBalanced) {
  // Hand-made: one group spans two fields, another starts inside a field.
  const Src s{"struct S { (@a: u8, b: u16@), c: Vec<(@u8@)>, (@d@): u8 }"};
  Result<Item> item = parse_struct_item(s.all());
  ASSERT_TRUE(item.has_value()) << s.error(item.error());
  ASSERT_EQ(item->fields.fields.size(), 4u);
  const std::vector<std::string_view> fields = {"a:u8", "b:u16", "c:Vec<«u8»>", "«d»:u8"};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = item->fields.fields[i];
    EXPECT_EQ(text(f.tokens), fields[i]) << i;
    EXPECT_TRUE(balanced(f.tokens)) << i;
    EXPECT_TRUE(balanced(f.ty.tokens)) << i;
  }
}

TEST(InvisibleGroups, DeeplyNestedAroundAType) {
  // The stream is assembled by hand, as openers, one identifier and closers, with links that must
  // agree in both directions.
  TokenStream ts;
  const std::size_t depth = 100000;
  // The token stores this pointer without a copy in the test, so it has to outlast the stream; a
  // string literal does.
  const char* u8 = "u8";
  for (std::size_t i = 0; i < depth; ++i) {
    Token open;
    open.kind = TokenKind::Open;
    open.delim = Delimiter::None;
    // Opener i is at index i and its partner at 2 * depth - i, a distance of 2 * (depth - i). With
    // a depth of 3 the openers have links 6, 4 and 2.
    open.link = static_cast<std::uint32_t>(2 * (depth - i));
    ts.push_back(open);
  }
  Token ident;
  ident.kind = TokenKind::Ident;
  ident.text = u8;
  ident.len = 2;
  ts.push_back(ident);
  for (std::size_t i = 0; i < depth; ++i) {
    Token close;
    close.kind = TokenKind::Close;
    close.delim = Delimiter::None;
    // The mirror image: closer i is i + 1 places after the identifier and its opener as many
    // before it, so with a depth of 3 the links are 2, 4 and 6.
    close.link = static_cast<std::uint32_t>(2 * (i + 1));
    ts.push_back(close);
  }
  Parser p = testing::parser_over(ts);
  EXPECT_TRUE(p.peek()->is_ident("u8"));
  Result<Type> t = p.parse_type();
  ASSERT_FALSE(t.has_value());
  // Parsing a type descends into each group, so 100000 of them must end in an error and not in a
  // stack overflow, although peeking at the same tokens just above worked.
  EXPECT_EQ(t.error().message, "nesting too deep");
  // Looked through, it is a plain identifier.
  Parser q = testing::parser_over(ts);
  ASSERT_TRUE(q.parse_ident().has_value());
  // Taking the identifier also has to step over all the closers after it, or the parser would
  // still see tokens left.
  EXPECT_TRUE(q.eof());
}

// ---------------------------------------------------------------------------
// Depth

TEST(Nesting, DeepInputFailsInsteadOfOverflowing) {
  using norvane::testing::repeat;
  // On the caller's stack, the parser stops at the shallow limit with an
  // error that asks for a deeper one; a derive then runs again on a stack of
  // its own (driver_test.cpp).
  for (const std::string& type : norvane::testing::nested_types(100000)) {
    // Each nested type stands in a field, so the limit is reached from parse_struct_item, the way
    // a derive gets there.
    const Src s{"struct S { a: " + type + " }"};
    Result<Item> item = parse_struct_item(s.all());
    ASSERT_FALSE(item.has_value()) << type.substr(0, 20);
    EXPECT_EQ(item.error().message, "nesting too deep") << type.substr(0, 20);
    // The request for a deeper stack travels in the error itself, so it must still be recognizable
    // after the item parser has passed it up.
    EXPECT_TRUE(asks_for_deep_stack(item.error())) << type.substr(0, 20);
  }

  // Tokens that are only carried nest up to the group limit, counted from the
  // outermost group; the first group past it gets the error.
  const std::size_t k = kMaxGroupDepth;
  // Builds one item with parentheses at two places that are carried along unparsed: the arguments
  // of an attribute and the discriminant of a variant.
  const auto carried = [&](std::size_t attr_parens, std::size_t expr_parens) {
    return "#[a" + repeat("(", attr_parens) + repeat(")", attr_parens) +
           "] enum E { A = " + repeat("(", expr_parens) + "1" + repeat(")", expr_parens) + " }";
  };
  const Src at_limit{carried(k - 1, k - 1)};
  // The bracket of the attribute and the brace of the enum each count as one level, so k - 1
  // parentheses inside them reach the limit of k exactly.
  EXPECT_TRUE(parse_item(at_limit.all()).has_value());
  // `#[a` then the parens; `#[a()] enum E { A = ` then the parens.
  const std::vector<std::pair<std::string, std::string>> too_deep = {
      {carried(k, 1), "1:" + std::to_string(3 + k)},
      {carried(1, k), "1:" + std::to_string(20 + k)}};
  // With k parentheses the last one is level k + 1 and gets the error. Three columns come before
  // them in the attribute and 20 before those of the discriminant, hence 3 + k and 20 + k.
  for (const auto& [text, where] : too_deep) {
    const Src s{text};
    Result<Item> item = parse_item(s.all());
    ASSERT_FALSE(item.has_value());
    // The message spells out the number, so a change of kMaxGroupDepth also needs a change here.
    EXPECT_EQ(s.error(item.error()), where + " groups nested more than 4096 deep");
    // The error covers the one offending opener, not the range up to its closer.
    EXPECT_EQ(item.error().first, item.error().last);
  }

  // Nesting that stays under the limit is fine.
  const Src fine{"struct S { a: " + repeat("Vec<", 60) + "u8" + repeat(">", 60) +
                 ", b: " + repeat("&", 200) + "u8 }"};
  Result<Item> item = parse_struct_item(fine.all());
  ASSERT_TRUE(item.has_value()) << fine.error(item.error());
  // Sixty nested `Vec` and 200 references parse on the caller's stack, and both fields are found,
  // so the 60 closing brackets were matched without taking in the comma.
  EXPECT_EQ(item->fields.fields.size(), 2u);
}

}  // namespace
}  // namespace norvane::syntax
