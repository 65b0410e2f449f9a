/*
 * Exercises a lexer for Rust source by comparing what it returns with tables of expected text,
 * messages and positions. Accepted input goes through lex_or_die, and show prints the tokens in a
 * compact notation that expect_tokens compares as one string. Rejected input goes straight to lex
 * through expect_errors, which checks the message, the line and column, and that no tokens are
 * left behind. Further tests look at what that notation leaves out: links between delimiters, the
 * span table, and where the text of a token is stored.
 */
#include "tools/lexer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support.hpp"

namespace norvane::tools {
namespace {

using namespace norvane::syntax;

using testing::expect_linked;
using testing::lex_or_die;

// One token as the tables write it: I:name (I:r#name when raw), P:c alone,
// J:c joint, L:literal, and the delimiters as themselves.
std::string show(const Token& t) {
  switch (t.kind) {
    case TokenKind::Ident:
      return (t.raw ? "I:r#" : "I:") + std::string(t.str());
    case TokenKind::Punct:
      // The mark is what tells `::` (J:: P::) from `: :` (P:: P::), since the text of the tokens
      // is the same in both.
      return (t.spacing == Spacing::Joint ? "J:" : "P:") + std::string(t.str());
    case TokenKind::Literal:
      return "L:" + std::string(t.str());
    case TokenKind::Open:
    case TokenKind::Close:
      return std::string(t.str());
  }
  return "?";
}

// The separator depends on whether anything has been printed yet, so the result has no leading or
// trailing blank, and an empty stream gives an empty string, which is what the `#!` case expects.
std::string show(const TokenStream& ts) {
  std::string out;
  for (const Token& t : ts) out += (out.empty() ? "" : " ") + show(t);
  return out;
}

// The lexed source is a temporary whose text the tokens point into. It lives until the end of the
// full expression, and show has copied everything into its own string by then.
std::string lexed(std::string text) { return show(lex_or_die(std::move(text))->tokens); }

// A source and the rendering expected of it. In the doc literal test, tokens holds just the text
// of the one literal under test.
struct Case {
  std::string_view input;
  std::string_view tokens;
};

void expect_tokens(const std::vector<Case>& cases) {
  // The comparison does not stop the test, so one run reports all the rows that differ, each with
  // its input.
  for (const Case& c : cases) EXPECT_EQ(lexed(std::string(c.input)), c.tokens) << c.input;
}

TEST(Lexer, LiteralsAreOneTokenWithTheirTextVerbatim) {
  const std::vector<std::string_view> literals = {
      // strings
      R"("")",
      R"("abc")",
      R"("a\"b\\")",
      R"("\n\r\t\0\'\x7f\u{1F600}\u{1_F6_00}")",
      "\"two\nlines\"",
      "\"joined \\\n    here\"",
      "\"joined \\\r\n    here\"",
      "\"é😀\"",
      R"("with"suffix)",
      R"(r"raw \n")",
      R"(r#"a "quoted" b"#)",
      R"(r##"a"#b"##)",
      R"(r"x"_s)",
      R"(b"bytes\x7f\xff\0")",
      R"(br"x\")",
      R"(br#"a"b"#)",
      R"(c"hi\u{1F600}\xff")",
      R"(cr"x")",
      R"(cr#"y"#)",
      // chars
      "'x'",
      R"('\n')",
      R"('\'')",
      R"('"')",
      R"('\\')",
      R"('\u{1F600}')",
      "'é'",
      "'😀'",
      "'/'",
      "'a'suffix",
      "b'x'",
      R"(b'\xff')",
      R"(b'\'')",
      // integers
      "0",
      "42",
      "1_000",
      "0xFF_u8",
      "0xdead_BEEF",
      "0o777",
      "0b1010_1010",
      "7usize",
      "1i128",
      "0u8",
      "1_",
      // floats
      "1.0",
      "1e10",
      "1E+3",
      "2.5E-3",
      "1.5e-3f64",
      "1_000.000_1",
      "1f32",
      "0.5",
      "2.",
  };
  // A literal split in two, such as a suffix cut from `'a'suffix`, shows up as a wrong token
  // count; a changed escape or a lost line break shows up in the verbatim text.
  for (const std::string_view lit : literals) {
    auto src = lex_or_die(std::string(lit));
    // This has to be fatal, because the checks below index the first token.
    ASSERT_EQ(src->tokens.size(), 1u) << lit << " -> " << show(src->tokens);
    EXPECT_EQ(src->tokens[0].kind, TokenKind::Literal) << lit;
    EXPECT_EQ(src->tokens[0].str(), lit);
  }
}

// A dot joins the number unless another dot or the start of an identifier follows. So `2.` before
// `)` is one literal, while `1..2`, `1.foo` and even `1.e5` leave the dot outside. A second dot
// ends a float: `0.0.0` is `0.0`, a dot and `0`, and `x.0.1` holds the single literal `0.1`.
TEST(Lexer, NumbersStopWhereRustcStopsThem) {
  expect_tokens({
      {"1..2", "L:1 J:. P:. L:2"},
      {"1..=2", "L:1 J:. J:. P:= L:2"},
      {"1.foo", "L:1 P:. I:foo"},
      {"2.f32", "L:2 P:. I:f32"},
      {"1.0.max", "L:1.0 P:. I:max"},
      {"x.0.1", "I:x P:. L:0.1"},
      {"0.0.0", "L:0.0 P:. L:0"},
      {"(2.)", "( L:2. )"},
      {"1.e5", "L:1 P:. I:e5"},
      {"1-2", "L:1 P:- L:2"},
  });
}

// The prefixes r, b, c, br and cr are plain identifiers when no quote or hash follows, and U+2028
// and U+200E separate words as blanks do.
TEST(Lexer, Identifiers) {
  expect_tokens({
      {"foo _ _x x1 self Self crate", "I:foo I:_ I:_x I:x1 I:self I:Self I:crate"},
      {"r#match r#type r#foo", "I:r#match I:r#type I:r#foo"},
      {"café 日本語 x\u00B7y", "I:café I:日本語 I:x\u00B7y"},
      {"a\u2028b\u200Ec", "I:a I:b I:c"},
      {"r b c br cr", "I:r I:b I:c I:br I:cr"},
      {"rust bytes cats", "I:rust I:bytes I:cats"},
  });
  auto src = lex_or_die("r#match match");
  // A raw identifier carries the same name but must not pass for the keyword, or `r#match` would
  // be read as `match`.
  EXPECT_FALSE(src->tokens[0].is_ident("match"));
  EXPECT_TRUE(src->tokens[1].is_ident("match"));
}

// What follows the first character decides: `'a'` closes and is a character literal, while `'a`
// without a closing quote is two tokens. In `'a 'b'` the quote of the second word must not close
// the first.
TEST(Lexer, LifetimesAreAJointQuoteAndAnIdent) {
  expect_tokens({
      {"'a", "J:' I:a"},
      {"'static", "J:' I:static"},
      {"'_", "J:' I:_"},
      {"'r#a", "J:' I:r#a"},
      {"'a'", "L:'a'"},
      {"'a 'b'", "J:' I:a L:'b'"},
      {R"('\'')", R"(L:'\'')"},
      {"<'a, 'b: 'a>", "P:< J:' I:a P:, J:' I:b P:: J:' I:a P:>"},
      // As rustc has it, a punct before a lifetime is not joint with it.
      {"&'a T", "P:& J:' I:a I:T"},
      {"&&'a", "J:& P:& J:' I:a"},
      {"'a:", "J:' I:a P::"},
      {"'é", "J:' I:é"},
  });
}

TEST(Lexer, Jointness) {
  expect_tokens({
      {"::", "J:: P::"},
      {"->", "J:- P:>"},
      {"=>", "J:= P:>"},
      {"..=", "J:. J:. P:="},
      {"a::b", "I:a J:: P:: I:b"},
      {"a :: b", "I:a J:: P:: I:b"},
      {"a : : b", "I:a P:: P:: I:b"},
      {"#[x]", "P:# [ I:x ]"},
      {"#![x]", "J:# P:! [ I:x ]"},
      {"$x", "P:$ I:x"},
      {"!()", "P:! ( )"},
      {"+=1", "J:+ P:= L:1"},
      {"+// c\n+", "P:+ P:+"},
      {"+/* c */+", "P:+ P:+"},
      {"*/", "J:* P:/"},
      {"@~?%^|;,", "J:@ J:~ J:? J:% J:^ J:| J:; P:,"},
  });
}

TEST(Lexer, CommentsAreDropped) {
  expect_tokens({
      {"a // b\nc", "I:a I:c"},
      {"a // b", "I:a"},
      {"a /* b */ c", "I:a I:c"},
      {"a /* x /* y */ z */ b", "I:a I:b"},
      {"a /* /* /* */ */ */ b", "I:a I:b"},
      {"a /*/ x */ b", "I:a I:b"},
      {"a /**/ b", "I:a I:b"},
      {"a /***/ b", "I:a I:b"},
      {"a /*** x */ b", "I:a I:b"},
      {"a //// x\nb", "I:a I:b"},
      {"a /* \"not a string */ b", "I:a I:b"},
  });
}

// An outer doc comment gives six tokens and an inner one seven, the extra being `!`, which also
// makes the `#` joint. A carriage return before a line feed is removed, yet other trailing blanks
// stay: `/// hi ` followed by CRLF keeps the blank after `hi`.
TEST(Lexer, DocCommentsBecomeDocAttributes) {
  expect_tokens({
      {"/// hi", R"(P:# [ I:doc P:= L:r" hi" ])"},
      {"///hi\nx", R"(P:# [ I:doc P:= L:r"hi" ] I:x)"},
      {"///", R"(P:# [ I:doc P:= L:r"" ])"},
      {"/// hi \r\nx", R"(P:# [ I:doc P:= L:r" hi " ] I:x)"},
      {"//! hi", R"(J:# P:! [ I:doc P:= L:r" hi" ])"},
      {"//!! hi", R"(J:# P:! [ I:doc P:= L:r"! hi" ])"},
      {"/** x */", R"(P:# [ I:doc P:= L:r" x " ])"},
      {"/*! x */", R"(J:# P:! [ I:doc P:= L:r" x " ])"},
      {"/*!*/", R"(J:# P:! [ I:doc P:= L:r"" ])"},
      {"/** a /* b */ c */", R"(P:# [ I:doc P:= L:r" a /* b */ c " ])"},
      {"/** a\r\n b */", "P:# [ I:doc P:= L:r\" a\n b \" ]"},
      {"+/// d\n", R"(P:+ P:# [ I:doc P:= L:r" d" ])"},
  });
}

// The count is one more than the longest run of hashes right after a quote in the text. In ` a"##
// b"# c"` the longest run is two, so three hashes are needed; without a quote none are, even if
// the text contains `#`.
TEST(Lexer, DocLiteralTakesTheFewestHashesThatKeepItOpen) {
  const std::vector<Case> cases = {
      {R"(/// plain)", R"(r" plain")"},
      {R"(/// #tag)", R"(r" #tag")"},
      {R"(/// say "hi")", R"(r#" say "hi""#)"},
      {R"(/// "#)", R"(r##" "#"##)"},
      {R"(/// a"## b"# c")", R"(r###" a"## b"# c""###)"},
      {R"(/// "x"#)", R"(r##" "x"#"##)"},
      {R"(/// # "y)", R"(r#" # "y"#)"},
  };
  for (const Case& c : cases) {
    auto src = lex_or_die(std::string(c.input));
    // The six tokens are `#`, `[`, `doc`, `=`, the literal and `]`, which puts the literal at
    // index 4.
    ASSERT_EQ(src->tokens.size(), 6u) << c.input;
    const Token& lit = src->tokens[4];
    EXPECT_EQ(lit.str(), c.tokens) << c.input;
    // The literal is text of the lexer's own, not a slice of the source.
    const std::string_view text = src->text;
    EXPECT_TRUE(lit.text < text.data() || lit.text >= text.data() + text.size()) << c.input;
  }
}

TEST(Lexer, DocAttributeTokensAllStartAtTheComment) {
  auto src = lex_or_die("x\n  //! d\n");
  ASSERT_EQ(src->tokens.size(), 8u);
  for (std::size_t i = 1; i < src->tokens.size(); ++i) {
    const Token& t = src->tokens[i];
    EXPECT_EQ(t.span, i + 1) << i;
    EXPECT_EQ(src->location(t.span).line, 2u) << i;
    EXPECT_EQ(src->location(t.span).column, 3u) << i;
  }
}

TEST(Lexer, GroupsLinkBothWays) {
  auto src = lex_or_die("a(b[c]{d}())");
  ASSERT_EQ(show(src->tokens), "I:a ( I:b [ I:c ] { I:d } ( ) )");
  const TokenStream& ts = src->tokens;
  // Pairs of token index and link, the link being a distance and not an index. The `(` at 1 has
  // its partner at 11, so its link is 10; the empty `()` at 9 and 10 has link 1.
  const std::vector<std::pair<std::size_t, std::uint32_t>> links = {
      {1, 10}, {3, 2}, {6, 2}, {9, 1}};
  for (auto [at, link] : links) {
    EXPECT_EQ(ts[at].link, link) << at;
    // The closer stores the same distance, to be subtracted, so a reader can jump from either end.
    EXPECT_EQ(ts[at + link].link, link) << at;
  }
  EXPECT_EQ(ts[1].delim, Delimiter::Paren);
  EXPECT_EQ(ts[3].delim, Delimiter::Bracket);
  EXPECT_EQ(ts[6].delim, Delimiter::Brace);
}

// Input that must fail, with the exact message and its position. Lines and columns count from 1.
struct ErrorCase {
  std::string_view input;
  std::string_view message;
  std::uint32_t line;
  std::uint32_t column;
};

// Takes a fresh LexedSource for each row, so tokens of one case cannot hide or cause a failure in
// the next.
void expect_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    LexedSource src;
    auto r = lex(src, std::string(c.input));
    ASSERT_FALSE(r.has_value()) << c.input << " -> " << show(src.tokens);
    EXPECT_EQ(r.error().message, c.message) << c.input;
    EXPECT_EQ(r.error().where.line, c.line) << c.input;
    EXPECT_EQ(r.error().where.column, c.column) << c.input;
    // A failed lex must not expose the tokens read before the error; `{ [ ) ] }` fails at column 5
    // after two openers.
    EXPECT_TRUE(src.tokens.empty()) << c.input;
  }
}

TEST(Lexer, DelimiterErrors) {
  expect_errors({
      {"(", "unclosed delimiter", 1, 1},
      {"fn f() {\n  (x", "unclosed delimiter", 2, 3},
      {"fn f() {\n  (x\n}", "mismatched closing delimiter `}`", 3, 1},
      {"{ [ ) ] }", "mismatched closing delimiter `)`", 1, 5},
      {")", "unexpected closing delimiter `)`", 1, 1},
      {"() ]", "unexpected closing delimiter `]`", 1, 4},
      {"x\n\t}", "unexpected closing delimiter `}`", 2, 2},
  });
}

// The position is that of the whole token with its prefix, so `br##` is reported at the `b`. A
// backslash before the last quote keeps the literal open, as in `'\'`.
TEST(Lexer, UnterminatedErrorsPointAtTheStart) {
  expect_errors({
      {"x \"abc", "unterminated double quote string", 1, 3},
      {"x \"abc\\\"", "unterminated double quote string", 1, 3},
      {"\"", "unterminated double quote string", 1, 1},
      {"b\"x", "unterminated double quote byte string", 1, 1},
      {"c\"x", "unterminated C string", 1, 1},
      {"\n r#\"abc\"", "unterminated raw string", 2, 2},
      {"br##\"abc\"#", "unterminated raw string", 1, 1},
      {"r#", "unterminated raw string", 1, 1},
      {"x\n  /* /* */", "unterminated block comment", 2, 3},
      {"/** x", "unterminated block doc-comment", 1, 1},
      {"a '", "unterminated character literal", 1, 3},
      {"'\\n", "unterminated character literal", 1, 1},
      {"' x", "unterminated character literal", 1, 1},
      {"'\\'", "unterminated character literal", 1, 1},
      {"b'x", "unterminated byte constant", 1, 1},
      // A `'` left open is not closed by one in a comment or on a later line.
      {"' ; // it's", "unterminated character literal", 1, 1},
      {"' x\ny'", "unterminated character literal", 1, 1},
  });
}

// The position is the offending character where there is one, and otherwise the start of the
// token. In `0b102` the digit 2 is at column 5, while `0x` has no digit to blame and is reported
// at column 1.
TEST(Lexer, MalformedTokens) {
  expect_errors({
      {"a \\ b", "unknown start of token `\\`", 1, 3},
      {"a `b`", "unknown start of token ```", 1, 3},
      {"é\u00A0x", "unknown start of token `\\u{A0}`", 1, 2},
      {"x\x01", "unknown start of token `\\u{1}`", 1, 2},
      {"foo\"x\"", "prefix `foo` is unknown", 1, 1},
      {"bx'a'", "prefix `bx` is unknown", 1, 1},
      {"z#x", "prefix `z` is unknown", 1, 1},
      {"r#self", "`self` cannot be a raw identifier", 1, 1},
      {"r#_", "`_` cannot be a raw identifier", 1, 1},
      {"x 'r#_", "`_` cannot be a raw lifetime", 1, 3},
      {"'r#Self", "`Self` cannot be a raw lifetime", 1, 1},
      {"r#1", "found invalid character `1`; only `#` is allowed in raw string delimitation", 1, 3},
      {"'ab'", "character literal may only contain one codepoint", 1, 1},
      {"'0a", "lifetimes cannot start with a number", 1, 1},
      {"''", "empty character literal", 1, 1},
      {"'\\n\\n'", "character literal may only contain one codepoint", 1, 1},
      {"'\t'", "character constant must be escaped `\\u{9}`", 1, 2},
      {"'''", "character constant must be escaped `'`", 1, 2},
      {"0b102", "invalid digit for a base 2 literal", 1, 5},
      {"0o78", "invalid digit for a base 8 literal", 1, 4},
      {"0x", "no valid digits found for number", 1, 1},
      {"0b_", "no valid digits found for number", 1, 1},
      {"1e", "expected at least one digit in exponent", 1, 1},
      {"1.0e+x", "expected at least one digit in exponent", 1, 1},
      {"0x1.5", "hexadecimal float literal is not supported", 1, 1},
      {"0b1e3", "binary float literal is not supported", 1, 1},
  });
}

TEST(Lexer, EscapeErrors) {
  expect_errors({
      {R"(x "ab\qc")", "unknown character escape `q`", 1, 6},
      {R"("é\é")", "unknown character escape `é`", 1, 3},
      {R"("\x")", "numeric character escape is too short", 1, 2},
      {R"("\x7")", "numeric character escape is too short", 1, 2},
      {R"("\x80")", "out of range hex escape", 1, 2},
      {R"('\x80')", "out of range hex escape", 1, 2},
      {R"("\u1234")", "incorrect unicode escape sequence", 1, 2},
      {R"("\u{}")", "empty unicode escape", 1, 2},
      {R"("\u{_1}")", "invalid start of unicode escape `_`", 1, 2},
      {R"("\u{1234567}")", "overlong unicode escape", 1, 2},
      {R"("\u{110000}")", "invalid unicode character escape", 1, 2},
      {R"("\u{D800}")", "unicode escape must not be a surrogate", 1, 2},
      {R"("\u{12g}")", "invalid character in unicode escape `g`", 1, 7},
      {R"("\u{12")", "unterminated unicode escape", 1, 2},
      {R"(b"\u{41}")", "unicode escape in byte string", 1, 3},
      {R"(b"é")", "non-ASCII character in byte string literal", 1, 3},
      {R"(b'é')", "non-ASCII character in byte literal", 1, 3},
      {R"(br"é")", "non-ASCII character in raw byte string literal", 1, 4},
      {R"(c"a\0")", "null characters in C string literals are not supported", 1, 4},
      {R"(c"\x00")", "null characters in C string literals are not supported", 1, 3},
      {R"(c"\u{0}")", "null characters in C string literals are not supported", 1, 3},
      {"'\\\n'", "unknown character escape `\\u{A}`", 1, 2},
  });
}

TEST(Lexer, InvalidUtf8IsAnError) {
  expect_errors({
      {"ab \xFF", "stream did not contain valid UTF-8", 1, 4},
      {"é\n ü \xC3", "stream did not contain valid UTF-8", 2, 4},
      {"\xC0\x80", "stream did not contain valid UTF-8", 1, 1},          // overlong
      {"x\xED\xA0\x80", "stream did not contain valid UTF-8", 1, 2},     // surrogate
      {"\xF4\x90\x80\x80", "stream did not contain valid UTF-8", 1, 1},  // past U+10FFFF
  });
}

TEST(Lexer, ColumnsCountCodePoints) {
  // é is 2 bytes, 日 3, 😀 4.
  auto src = lex_or_die("é 日 😀x \"ü\" y\n  \"a\nbc\" z 'é' w");
  const std::vector<std::pair<std::string_view, SourceLocation>> want = {
      {"é", {1, 1}},         {"日", {1, 3}}, {"😀x", {1, 5}},  {"\"ü\"", {1, 8}}, {"y", {1, 12}},
      {"\"a\nbc\"", {2, 3}}, {"z", {3, 5}},  {"'é'", {3, 7}}, {"w", {3, 11}},
  };
  ASSERT_EQ(src->tokens.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const Token& t = src->tokens[i];
    EXPECT_EQ(t.str(), want[i].first);
    const SourceLocation at = src->location(t.span);
    EXPECT_EQ(at.line, want[i].second.line) << want[i].first;
    EXPECT_EQ(at.column, want[i].second.column) << want[i].first;
  }
}

TEST(Lexer, SpanTable) {
  auto src = lex_or_die("fn f<'a>(x: &'a u8) {}\n");
  const TokenStream& ts = src->tokens;
  ASSERT_EQ(show(ts), "I:fn I:f P:< J:' I:a P:> ( I:x P:: P:& J:' I:a I:u8 ) { }");
  // Entry 0 is reserved for the call site, with line and column 0, so the token at index i has
  // span i + 1.
  ASSERT_EQ(src->spans.size(), ts.size() + 1);
  EXPECT_EQ(src->spans[0].line, 0u);
  EXPECT_EQ(src->spans[0].column, 0u);
  for (std::size_t i = 0; i < ts.size(); ++i) EXPECT_EQ(ts[i].span, i + 1) << i;
  // The quote of a lifetime and its identifier share a column, which is why 6 and 14 appear twice.
  const std::vector<std::uint32_t> columns = {1,  4,  5,  6,  6,  8,  9,  10,
                                              11, 13, 14, 14, 17, 19, 21, 22};
  for (std::size_t i = 0; i < ts.size(); ++i) {
    EXPECT_EQ(src->location(ts[i].span).line, 1u) << i;
    EXPECT_EQ(src->location(ts[i].span).column, columns[i]) << i << " " << show(ts[i]);
  }
  EXPECT_EQ(src->location(9999).line, 0u);
}

// The source has no doc comment, so each token is a slice of src->text, and the tokens are valid
// only as long as that text is.
TEST(Lexer, TokensPointIntoTheStoredText) {
  auto src = lex_or_die("struct S { x: \"s\" }");
  const std::string_view text = src->text;
  EXPECT_EQ(text, "struct S { x: \"s\" }");
  for (const Token& t : src->tokens) {
    EXPECT_GE(t.text, text.data());
    EXPECT_LE(t.text + t.len, text.data() + text.size());
  }
}

// The first input fills the arena with its doc literal. After the second, one token and the call
// site entry make two spans, and the arena must be empty again.
TEST(Lexer, RelexingReplacesEverything) {
  LexedSource src;
  ASSERT_TRUE(lex(src, "/// doc\na b c").has_value());
  ASSERT_TRUE(lex(src, "x").has_value());
  EXPECT_EQ(show(src.tokens), "I:x");
  EXPECT_EQ(src.spans.size(), 2u);
  EXPECT_TRUE(src.arena.empty());
}

// A leading `#!` is a shebang unless the next token, past blanks and comments, is `[`, which makes
// it an inner attribute. It counts only at the very start, though a byte order mark may come
// first.
TEST(Lexer, ShebangAndByteOrderMark) {
  expect_tokens({
      {"#!/usr/bin/env run\nfn", "I:fn"},
      {"#!", ""},
      {"#![allow(x)]", "J:# P:! [ I:allow ( I:x ) ]"},
      {"#! [x]", "J:# P:! [ I:x ]"},
      {"#! // c\n /* d */ [x]", "J:# P:! [ I:x ]"},
      {"x\n#!/bin", "I:x J:# J:! P:/ I:bin"},
      {"\xEF\xBB\xBFx", "I:x"},
      {"\xEF\xBB\xBF#!/bin\ny", "I:y"},
  });
  auto src = lex_or_die("\xEF\xBB\xBF#!/x\n  y");
  // The skipped shebang line still counts for line numbers, while the byte order mark takes no
  // column, as the last check shows.
  EXPECT_EQ(src->location(src->tokens[0].span).line, 2u);
  EXPECT_EQ(src->location(src->tokens[0].span).column, 3u);
  src = lex_or_die("\xEF\xBB\xBFy");
  EXPECT_EQ(src->location(src->tokens[0].span).column, 1u);
}

// Every prefix of a source that uses each construct must lex or fail
// cleanly (run under the sanitizers, this catches reads past the end), and
// a prefix that lexes must be balanced.
TEST(Lexer, EveryPrefixLexesOrFailsCleanly) {
  const std::string source =
      "#![doc = \"x\"]\n"
      "/// outer \"# doc\n"
      "/** block */ /*! inner */\n"
      "fn f<'a, T: 'static>(x: &'a [u8; 0x1F], r#type: u8) -> i32 {\n"
      "  let s = \"é\\n\\u{1F600}\\\"\" ; let r = r##\"raw\"#\"## ;\n"
      "  let b = (b'x', b\"\\xff\", br#\"q\"#, c\"c\", cr\"d\", 'c', '\\'', 1.5e-3f64);\n"
      "  /* nested /* comment */ */ 1..=2; 1.foo(); x.0.1 // tail\n"
      "}\n";
  // The bound is inclusive, to cover both the empty and the full source. Some cuts fall between
  // the two bytes of é, which gives invalid UTF-8 on purpose.
  for (std::size_t n = 0; n <= source.size(); ++n) {
    LexedSource src;
    auto r = lex(src, source.substr(0, n));
    if (r) expect_linked(src.tokens);
  }
  // The loop accepts errors, so this is what proves that the full source lexes.
  lex_or_die(source);
}

}  // namespace
}  // namespace norvane::tools
