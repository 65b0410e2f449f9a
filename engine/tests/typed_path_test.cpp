/*
 * Checks the typed-path derive at two levels. The first tests feed a lexed string literal straight
 * to `parse_path` and pass the resulting segments on to `format_str_from_path` or
 * `captures_from_path`. The later ones run the whole derive on Rust text and look at the tokens
 * that come out: `items` cuts the expansion into its top-level items, `elsewhere` compares token
 * locations, and `between` slices the printed text. Failing inputs are compared by message and by
 * the first and last place of the diagnostic. Most tests are tables of cases, so a new rule
 * usually needs only a new row.
 */
#include "typed_path/check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support.hpp"
#include "tools/print.hpp"

namespace {

namespace tp = norvane::typed_path;
using norvane::Derive;
using norvane::testing::Diag;
using norvane::testing::expand_source;
using norvane::testing::Expanded;
using norvane::testing::Source;

// Segments as text: a text segment as it is, a capture as `<name>`, joined by `|`.
std::string describe(const norvane::syntax::List<tp::Segment>& segments) {
  std::string out;
  // A separator goes between segments even when they are empty, which keeps empty segments
  // visible: `/` splits into two empty ones and prints as `|`, `//` into three and prints as `||`.
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) out += '|';
    const tp::Segment& s = segments[i];
    const std::string text(s.text);
    // The marker is no longer part of a capture's text, so `:id` and `*id` both print as `<id>`;
    // this form cannot tell the two markers apart.
    out += s.kind == tp::Segment::Kind::Capture ? "<" + text + ">" : text;
  }
  return out;
}

// Takes literals in source form, so that escapes and raw strings go through the lexer first, and
// checks the segments, the capture count and the format string made from the same parse.
TEST(TypedPath, SplitsTheValueOfThePathAtEverySlash) {
  struct Case {
    const char* literal;
    const char* segments;
    const char* format;
  };
  // A slash at either end yields an empty segment: `/users/:id/` gives an empty one, `users`, the
  // capture `id` and another empty one, hence `|users|<id>|`. In the format string a capture turns
  // into `{id}` and the slashes come back between the segments.
  const Case cases[] = {
      {R"("/")", "|", "/"},
      {R"("//")", "||", "//"},
      {R"("/users/:id/posts/*rest")", "|users|<id>|posts|<rest>", "/users/{id}/posts/{rest}"},
      {R"("/users/:id/")", "|users|<id>|", "/users/{id}/"},
      {R"("/a:b/c*d/%41")", "|a:b|c*d|%41", "/a:b/c*d/%41"},
      // Only the first character marks a capture, and only it is removed.
      {R"("/:*a/*:b/:")", "|<*a>|<:b>|<>", "/{*a}/{:b}/{}"},
      // The value counts, not the source form.
      {R"(r#"/raw/:x"#)", "|raw|<x>", "/raw/{x}"},
      {R"("/\x61\u{62}/:\u{63}")", "|ab|<c>", "/ab/{c}"},
      // Braces of the text are doubled so that they render as written.
      {R"("/a{b}/:id/}}{")", "|a{b}|<id>|}}{", "/a{{b}}/{id}/}}}}{{"},
      // A raw name is written without `r#` in the format string.
      {R"("/items/:r#type")", "|items|<r#type>", "/items/{type}"},
  };
  for (const Case& c : cases) {
    const Source src(c.literal);
    // The source is a single literal, so its token is the first of the stream.
    auto segments = tp::parse_path(src.tokens[0]);
    // `ASSERT_TRUE` leaves the test on failure, which keeps the lines below from reading segments
    // out of an error.
    ASSERT_TRUE(segments) << c.literal << ": " << segments.error().message;
    EXPECT_EQ(describe(segments->segments), c.segments) << c.literal;
    // The expected count is derived from the expected text, one `<` for each capture. This holds
    // only while no text segment in the table contains a `<` of its own.
    EXPECT_EQ(segments->captures, std::ranges::count(std::string_view(c.segments), '<'))
        << c.literal;
    EXPECT_EQ(tp::format_str_from_path(segments->segments), c.format) << c.literal;
  }
}

// Splitting a path and judging its capture names are separate steps: the bad names in this table
// get through `parse_path`, and it is `captures_from_path` that refuses them.
TEST(TypedPath, CapturesBecomeIdentifiersOrFailAtThePathLiteral) {
  struct Case {
    const char* path;
    const char* result;  // the identifiers as printed, or the message
  };
  // A path without captures is no failure. It gives an empty list, so `/plain/text` expects an
  // empty result. A name already written with `r#` keeps it, as `/:r#id` does, although `id` is no
  // keyword.
  const Case cases[] = {
      {"/:id/*rest/:_x/:r#type/:r#id/:A9", "id rest _x r#type r#id A9"},
      {"/plain/text", ""},
      {"/:", "a capture needs a name: `:name` or `*name`"},
      {"/a/*", "a capture needs a name: `:name` or `*name`"},
      {"/:a-b", "`a-b` is not a valid capture name: a capture is named by an identifier"},
      {"/:a.b", "`a.b` is not a valid capture name: a capture is named by an identifier"},
      {"/:1a", "`1a` is not a valid capture name: a capture is named by an identifier"},
      {"/*:a", "`:a` is not a valid capture name: a capture is named by an identifier"},
      {"/:r#", "`r#` is not a valid capture name: a capture is named by an identifier"},
      // Beyond ASCII the compiler judges, through the bridge; what ASCII
      // characters rule out is refused here.
      {"/:caf\xc3\xa9/:\xe6\x97\xa5\xe6\x9c\xac/:r#\xc3\xa9",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac r#\xc3\xa9"},
      {"/:caf\xc3\xa9-x",
       "`caf\xc3\xa9-x` is not a valid capture name: a capture is named by an identifier"},
      {"/:9\xc3\xa9",
       "`9\xc3\xa9` is not a valid capture name: a capture is named by an identifier"},
      {"/:type", "`type` is a keyword: write the capture as `r#type`"},
      // Keywords of some editions only are written raw, which every edition reads.
      {"/:gen/:async/:await/:dyn/:try/:r#gen", "r#gen r#async r#await r#dyn r#try r#gen"},
      {"/:self", "`self` is a keyword that cannot name a capture"},
      {"/:r#Self", "`Self` is a keyword that cannot name a capture"},
      {"/:_", "`_` is a keyword that cannot name a capture"},
      // The first bad name is reported.
      {"/:ok/:b-c/:type", "`b-c` is not a valid capture name: a capture is named by an identifier"},
  };
  for (const Case& c : cases) {
    const Source src("\n  \"" + std::string(c.path) + "\"");
    auto segments = tp::parse_path(src.tokens[0]);
    ASSERT_TRUE(segments) << c.path;
    auto captures = tp::captures_from_path(segments->segments);
    if (!captures) {
      EXPECT_EQ(captures.error().message, c.result) << c.path;
      // The error points at the whole literal, however deep in the path the bad name sits: in
      // `/:ok/:b-c/:type` it is the second capture, yet the place is still that of the opening
      // quote.
      EXPECT_EQ(src.at(captures.error().first), "2:3") << c.path;
      // From here on `captures` is read as a value, so the failing rows have to leave the loop
      // first.
      continue;
    }
    std::string printed;
    for (const auto& ident : *captures) {
      // A raw name counts as one identifier token too: `r#type` is not split into `r`, `#` and
      // `type`.
      ASSERT_EQ(ident.size(), 1U);
      // The new identifier carries the literal's span, so what the compiler says about a capture
      // points at the path that named it.
      EXPECT_EQ(src.at(ident[0].span), "2:3") << c.path;
      printed += (printed.empty() ? "" : " ") + norvane::tools::to_string(ident);
    }
    EXPECT_EQ(printed, c.result) << c.path;
  }
}

// Only the count 1 takes the singular; zero takes the plural, as in `0 captures`, which the
// mismatch message for an empty tuple struct relies on.
TEST(TypedPath, PluralizesByAppendingAnS) {
  EXPECT_EQ(tp::simple_pluralize(1, "capture"), "1 capture");
  EXPECT_EQ(tp::simple_pluralize(0, "capture"), "0 captures");
  EXPECT_EQ(tp::simple_pluralize(2, "field"), "2 fields");
  EXPECT_EQ(tp::simple_pluralize(10, "field"), "10 fields");
}

// The three items of an expansion: each runs through its first top-level
// brace group.
std::vector<norvane::syntax::TokenRange> items(const Expanded& x) {
  std::vector<norvane::syntax::TokenRange> out;
  const auto& t = x.expansion.tokens;
  const norvane::syntax::Token* begin = t.data();
  // The loop header has no step, because the two branches advance by different amounts: past a
  // whole brace group, or past one token tree.
  for (const norvane::syntax::Token* p = t.data(); p != t.data() + t.size();) {
    if (p->is_open(norvane::syntax::Delimiter::Brace)) {
      // `link` is the distance from the opening delimiter to its closing one, so one more lands
      // just behind the group. An opening brace with link 4 at index 10 closes at 14, and the next
      // item begins at 15.
      p += p->link + 1;
      out.push_back({begin, p});
      begin = p;
    } else {
      // Steps over other groups whole, so a brace inside parentheses or brackets does not end an
      // item.
      p = norvane::syntax::skip_tree(p);
    }
  }
  // Tokens behind the last top-level brace group belong to no item and are not returned.
  return out;
}

// The tokens of an item that are not at `usual`, as "text@LINE:COL".
std::vector<std::string> elsewhere(const Expanded& x, norvane::syntax::TokenRange item,
                                   const std::string& usual) {
  // The result keeps stream order and repeats, so callers compare a token that occurs twice by
  // listing it twice. Naming only the exceptions also checks the rest: a token that strays from
  // `usual` shows up as an extra entry.
  std::vector<std::string> out;
  for (const auto* p = item.begin; p != item.end; ++p) {
    const std::string at = x.source.at(p->span);
    if (at != usual) out.push_back(std::string(p->str()) + "@" + at);
  }
  return out;
}

using Strings = std::vector<std::string>;

// Spreads the input over three lines so that the literal (2:3), the rejection (from 2:33) and the
// struct name (3:8) have places of their own. A token's place then tells which part of the input
// it was taken from.
TEST(TypedPath, PathAndDisplayTokensSitAtTheLiteralAndTheExtractorAtTheCallSite) {
  const auto x = expand_source(Derive::TypedPath,
                               "#[typed_path(\n"
                               "  \"/users/:id/:name\", rejection(my::Rejection))]\n"
                               "struct User { id: u32, name: String }");
  ASSERT_FALSE(x.expansion.failed) << x.text();
  const auto parts = items(x);
  // The tests index the items, so their order counts: the second holds the `write!` call and the
  // third the extractor.
  ASSERT_EQ(parts.size(), 3U) << x.text();
  // The captures are at the literal too; the format string is new.
  EXPECT_EQ(elsewhere(x, parts[0], "2:3"), (Strings{"User@3:8"}));
  EXPECT_EQ(elsewhere(x, parts[1], "2:3"), (Strings{"User@3:8", "\"/users/{id}/{name}\"@0:0"}));
  // The rejection path is listed twice because the extractor uses it twice: as its `Rejection`
  // type and in the `From` conversion of the inner extractor's error.
  EXPECT_EQ(elsewhere(x, parts[2], "0:0"),
            (Strings{"User@3:8", "my@2:33", ":@2:35", ":@2:36", "Rejection@2:37", "my@2:33",
                     ":@2:35", ":@2:36", "Rejection@2:37"}));
}

TEST(TypedPath, TupleIndicesSitAtTheCallSiteAndUnitStructsWriteTheLiteral) {
  const auto tuple =
      expand_source(Derive::TypedPath, "#[typed_path(\"/:a/:b\")]\nstruct T(\n  u8,\n  u8,\n);");
  ASSERT_FALSE(tuple.expansion.failed) << tuple.text();
  auto parts = items(tuple);
  ASSERT_EQ(parts.size(), 3U);
  // The field indices `0` and `1` come from neither the path nor the struct's text, so they sit at
  // the call site, like the newly made format string. The captures bound to them stay at the
  // literal and are therefore not listed.
  EXPECT_EQ(elsewhere(tuple, parts[1], "1:14"),
            (Strings{"T@2:8", "0@0:0", "1@0:0", "\"/{a}/{b}\"@0:0"}));

  const auto unit = expand_source(Derive::TypedPath,
                                  "#[typed_path(\n  r\"/health\", rejection(NotHere))]\nstruct U;");
  ASSERT_FALSE(unit.expansion.failed) << unit.text();
  parts = items(unit);
  ASSERT_EQ(parts.size(), 3U);
  EXPECT_EQ(elsewhere(unit, parts[0], "2:3"), (Strings{"U@3:8"}));
  // There is no format string at `0:0` here, unlike for the tuple struct: the user's own literal
  // goes into `write!`, so it keeps its place and, as checked below, its raw form.
  EXPECT_EQ(elsewhere(unit, parts[1], "2:3"), (Strings{"U@3:8"}));
  EXPECT_EQ(elsewhere(unit, parts[2], "0:0"), (Strings{"U@3:8", "NotHere@2:25", "NotHere@2:25"}));
  EXPECT_NE(norvane::tools::to_string(parts[1]).find("write!(f, r\"/health\")"), std::string::npos)
      << unit.text();
}

// The text of the expansion from `from` up to the next `until`.
std::string between(const Expanded& x, const std::string& from, const std::string& until) {
  const std::string text = x.text();
  const auto b = text.find(from);
  // When `from` is missing, the whole expansion is returned behind a note, so the comparison fails
  // with a message that shows what was generated instead of an empty string.
  if (b == std::string::npos) return "(no " + from + ") " + text;
  const auto e = text.find(until, b + from.size());
  // The slice includes `from` but stops before `until`; without an `until` it runs to the end of
  // the text.
  return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

TEST(TypedPath, DisplayRendersTheTextAsWrittenAndEachCaptureEncoded) {
  struct Case {
    const char* input;
    const char* display;  // from `let` or `::std::write!` to the end of the call
  };
  const Case cases[] = {
      {"#[typed_path(\"/health\")] struct S {}",
       "let Self {} = self; ::std::write!(f, \"/health\",)"},
      {"#[typed_path(\"/health\")] struct S();",
       "let Self {} = self; ::std::write!(f, \"/health\",)"},
      {"#[typed_path(\"/u/:id\")] struct S(u8);",
       "let Self { 0: id, } = self; ::std::write!(f, \"/u/{id}\", id = "
       "::norvane_extra::__private::utf8_percent_encode(&id.to_string(), "
       "::norvane_extra::__private::PATH_SEGMENT,))"},
      {"#[typed_path(\"/{x}/:r#type/:a\")] struct S { r#type: u8, a: u8 }",
       "let Self { r#type, a, } = self; ::std::write!(f, \"/{{x}}/{type}/{a}\", r#type = "
       "::norvane_extra::__private::utf8_percent_encode(&r#type.to_string(), "
       "::norvane_extra::__private::PATH_SEGMENT,), a = "
       "::norvane_extra::__private::utf8_percent_encode(&a.to_string(), "
       "::norvane_extra::__private::PATH_SEGMENT,))"},
      // A unit struct writes its literal unless a brace in its value would
      // be read as format syntax.
      {"#[typed_path(\"/a\\u{62}\")] struct S;", "::std::write!(f, \"/a\\u{62}\")"},
      {"#[typed_path(\"/a\\u{7b}b}\")] struct S;", "::std::write!(f, \"/a{{b}}\")"},
      {"#[typed_path(r#\"/{\"x\"}\"#)] struct S;", "::std::write!(f, \"/{{\\\"x\\\"}}\")"},
  };
  for (const Case& c : cases) {
    const auto x = expand_source(Derive::TypedPath, c.input);
    ASSERT_FALSE(x.expansion.failed) << c.input << "\n" << x.text();
    // The start is taken from the expected text: rows that destructure `self` are compared from
    // the `let` on, unit structs from the `write!`. The slice ends at ` } }`, where the function
    // and the impl close.
    const std::string start = std::string(c.display).starts_with("let") ? "let" : "::std::write!";
    EXPECT_EQ(between(x, start, " } }"), c.display) << c.input;
  }
}

TEST(TypedPath, ReadsThePathAndTheRejectionFromEveryTypedPathAttributeOfTheStruct) {
  struct Case {
    const char* attrs;
    const char* path;       // the constant's literal
    const char* rejection;  // the extractor's `Rejection`
  };
  // What the extractor's `Rejection` falls back to when no `rejection(...)` is given and the
  // struct has fields. The unit struct in the next test gets `StatusCode` instead.
  const char* path_rejection =
      "<::norvane::extract::Path<Self> as ::norvane::extract::FromRequestParts<S>>::Rejection";
  // Within one attribute a later path replaces an earlier one, so `["/x", "/a"]` yields `/a`; a
  // second path in another attribute is an error, as the table of failures shows. The comma
  // between arguments may be left out, and other attributes are passed over even when they hold a
  // path-like string.
  const Case cases[] = {
      {"#[typed_path(\"/a\", rejection(R))]", "\"/a\"", "R"},
      {"#[typed_path(rejection(R), \"/a\")]", "\"/a\"", "R"},
      {"#[typed_path(\"/a\" rejection(R),)]", "\"/a\"", "R"},
      {"#[typed_path[\"/x\", \"/a\"]]", "\"/a\"", path_rejection},
      {"#[typed_path(\"/a\")] #[typed_path(rejection(::r::R))]", "\"/a\"", "::r::R"},
      {"#[typed_path()] #[doc = \"/b\"] #[other(\"/b\")] #[typed_path{r#\"/a\"#}]", "r#\"/a\"#",
       path_rejection},
      {"#[typed_path((@ \"/a\" @))]", "\"/a\"", path_rejection},
  };
  for (const Case& c : cases) {
    // The field carries a `typed_path` attribute of its own as a decoy: `/f` must not turn up,
    // since only the struct's attributes count. `P` also has one field while `/a` has no capture,
    // and it still expands; the count of captures is compared with the fields for tuple structs,
    // not for this form.
    const auto x = expand_source(
        Derive::TypedPath, std::string(c.attrs) + " struct P { #[typed_path(\"/f\")] a: u8 }");
    ASSERT_FALSE(x.expansion.failed) << c.attrs << "\n" << x.text();
    // The constant is printed in the literal's source form, so `r#"/a"#` has to come back with its
    // raw quotes.
    EXPECT_EQ(between(x, "PATH: &'static str = ", ";"),
              "PATH: &'static str = " + std::string(c.path))
        << c.attrs;
    EXPECT_EQ(between(x, "type Rejection = ", ";"), "type Rejection = " + std::string(c.rejection))
        << c.attrs;
  }
}

// The state parameter is `S` unless the struct or its rejection is named so.
TEST(TypedPath, NamesItsStateParameterApartFromTheStructAndItsRejection) {
  struct Case {
    const char* input;
    const char* extractor;  // from `impl<` to the end
  };
  // With `S` as the parameter, `impl<S> ... for S` would implement the trait for the parameter and
  // `type Rejection = S` would name the state type, since a generic parameter hides an outer type
  // of the same name. Hence `S0` in the first two rows. In the third, `S` is merely a capture and
  // the parameter keeps its usual name.
  const Case cases[] = {
      {"#[typed_path(\"/a\")] struct S;",
       "impl<S0> ::norvane::extract::FromRequestParts<S0> for S where S0: ::std::marker::Send + "
       "::std::marker::Sync, { type Rejection = ::norvane::http::StatusCode; async fn "
       "from_request_parts(parts: &mut ::norvane::http::request::Parts, _state: &S0,)"},
      {"#[typed_path(\"/a/:id\", rejection(S))] struct P { id: u8 }",
       "impl<S0> ::norvane::extract::FromRequestParts<S0> for P where S0: ::std::marker::Send + "
       "::std::marker::Sync, { type Rejection = S; async fn from_request_parts(parts: &mut "
       "::norvane::http::request::Parts, state: &S0,) -> ::std::result::Result<Self, "
       "Self::Rejection> { <::norvane::extract::Path<Self> as "
       "::norvane::extract::FromRequestParts<S0>>::from_request_parts(parts, state).await.map(| "
       "path | path.0).map_err(| rejection | { <S as ::std::convert::From< "
       "<::norvane::extract::Path<Self> as ::norvane::extract::FromRequestParts<S0>>::Rejection>>"
       "::from(rejection) }) } }"},
      // A capture is no name of the extractor's.
      {"#[typed_path(\"/a/:S\")] struct P(u8);",
       "impl<S> ::norvane::extract::FromRequestParts<S> for P where S: ::std::marker::Send + "
       "::std::marker::Sync, { type Rejection = <::norvane::extract::Path<Self> as "
       "::norvane::extract::FromRequestParts<S>>::Rejection;"},
  };
  for (const Case& c : cases) {
    const auto x = expand_source(Derive::TypedPath, c.input);
    ASSERT_FALSE(x.expansion.failed) << c.input << "\n" << x.text();
    const std::string text = x.text();
    const auto b = text.find("impl<");
    // Compares only as many characters as the row expects, so a row may stop early: the first and
    // third end partway through the impl, the second covers it to its closing brace.
    EXPECT_EQ(text.substr(b, std::string(c.extractor).size()), c.extractor) << c.input;
  }
}

// Several rows hold more than one mistake on purpose, to pin down the order of the checks.
// Changing that order changes which message users see.
TEST(TypedPath, ReportsTheFirstFailingCheckAtItsSpan) {
  struct Case {
    const char* input;
    Diag diag;
  };
  //           1234567890123456789012345678901234567890
  const std::vector<Case> cases = {
      // Generics come first, whatever the attribute.
      {"#[typed_path] struct S<'a, T>(&'a T);",
       {"`#[derive(TypedPath)]` doesn't support generics", "1:23", "1:29"}},
      {"struct S<const N: usize> { a: [u8; N] }",
       {"`#[derive(TypedPath)]` doesn't support generics", "1:9", "1:24"}},
      {"#[typed_path(\"/a\")] struct S where u8: Copy;",
       {"`#[derive(TypedPath)]` doesn't support generics", "0:0", "0:0"}},
      {"#[typed_path(\"/a\")] struct S<> where u8: Copy;",
       {"`#[derive(TypedPath)]` doesn't support generics", "0:0", "0:0"}},
      // The attribute's syntax.
      {"#[typed_path] struct S;",
       {"expected attribute arguments in parentheses: #[typed_path(...)]", "1:3", "1:3"}},
      {"#[typed_path = \"/a\"] struct S;",
       {"expected parentheses: #[typed_path(...)]", "1:14", "1:14"}},
      {"#[typed_path(b\"/a\")] struct S;",
       {"expected string literal or `rejection`", "1:14", "1:14"}},
      {"#[typed_path(\"/a\", 1)] struct S;",
       {"expected string literal or `rejection`", "1:20", "1:20"}},
      {"#[typed_path(, \"/a\")] struct S;",
       {"expected string literal or `rejection`", "1:14", "1:14"}},
      {"#[typed_path(\"/a\",, rejection(R))] struct S;",
       {"expected string literal or `rejection`", "1:19", "1:19"}},
      {"#[typed_path(\"/a\" (rejection(R)))] struct S;",
       {"expected string literal or `rejection`", "1:19", "1:19"}},
      {"#[typed_path(Rejection(R))] struct S;",
       {"expected string literal or `rejection`", "1:14", "1:14"}},
      {"#[typed_path(\"/a\", rejection)] struct S;",
       {"unexpected end of input, expected parentheses", "1:29", "1:29"}},
      {"#[typed_path(\"/a\", rejection(R S))] struct S;",
       {"unexpected token, expected `)`", "1:32", "1:32"}},
      // Duplicates: in one attribute, across attributes; the path goes first.
      {"#[typed_path(rejection(A), \"/a\", rejection(B))] struct S;",
       {"`rejection` specified more than once", "1:34", "1:34"}},
      {"#[typed_path(\"/a\", rejection(A))] #[typed_path(rejection(B))] struct S;",
       {"`rejection` specified more than once", "1:48", "1:48"}},
      {"#[typed_path(\"/a\", rejection(A))] #[typed_path(rejection(B), \"/b\")] struct S;",
       {"path specified more than once", "1:62", "1:62"}},
      {"#[typed_path(\"/a\")] #[typed_path(\"\")] #[typed_path(x)] struct S;",
       {"path specified more than once", "1:34", "1:34"}},
      // The path.
      {"struct S;", {"Missing path: `#[typed_path(\"/foo/bar\")]`", "0:0", "0:0"}},
      {"#[typed_path(rejection(R))] struct S { a: u8 }",
       {"Missing path: `#[typed_path(\"/foo/bar\")]`", "0:0", "0:0"}},
      {"#[typed_path(\"\")] struct S;",
       {"paths must start with a `/`. Use \"/\" for root routes", "1:14", "1:14"}},
      {"#[typed_path(\"a/:b\")] struct S { b: u8 }",
       {"paths must start with a `/`", "1:14", "1:14"}},
      {"#[typed_path(r\"\\a\")] struct S(u8);", {"paths must start with a `/`", "1:14", "1:14"}},
      // The fields.
      {"#[typed_path(\"/users/:id\")] struct S(u8,\n  u16);",
       {"Mismatch in number of captures and fields. Path has 1 capture but struct has 2 fields",
        "1:37", "2:6"}},
      {"#[typed_path(\"/a/:x/:y\")] struct S();",
       {"Mismatch in number of captures and fields. Path has 2 captures but struct has 0 fields",
        "1:35", "1:36"}},
      {"#[typed_path(\"/a/:x-y\")] struct S();",
       {"Mismatch in number of captures and fields. Path has 1 capture but struct has 0 fields",
        "1:34", "1:35"}},
      {"#[typed_path(\"/users/:id\")] struct S;",
       {"Typed paths for unit structs cannot contain captures", "1:14", "1:14"}},
      {"#[typed_path(\"/users/:\")] struct S { a: u8 }",
       {"a capture needs a name: `:name` or `*name`", "1:14", "1:14"}},
      {"#[typed_path(\"/users/:type\")] struct S(u8);",
       {"`type` is a keyword: write the capture as `r#type`", "1:14", "1:14"}},
  };
  for (const auto& c : cases) {
    const auto x = expand_source(Derive::TypedPath, c.input);
    EXPECT_TRUE(x.expansion.failed) << c.input;
    // Comparing the whole list also requires that there is exactly one diagnostic: checking stops
    // at the first failure and adds nothing after it.
    EXPECT_EQ(x.diags(), std::vector<Diag>{c.diag}) << c.input;
  }
}

}  // namespace
