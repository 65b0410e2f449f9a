#include "syntax/quote.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "syntax/build.hpp"
#include "tools/print.hpp"

namespace {

using namespace norvane::syntax;
using norvane::tools::to_string;

TEST(Quote, WritesTemplateTokensAtTheGivenSpanAndArgumentsAtTheirOwn) {
  TokenStream name;
  Token n;
  n.kind = TokenKind::Ident;
  n.text = "AppState";
  n.len = 8;
  n.span = 42;
  name.push_back(n);
  TokenStream out;
  quote(out, 3, "impl ::a::B<#name> for #name { fn f() -> Self {} }", {arg("name", name)});
  EXPECT_EQ(to_string(out), "impl ::a::B<AppState> for AppState { fn f() -> Self {} }");
  for (const Token& t : out) {
    // Text is enough to tell the bound tokens apart, because the template itself never writes
    // `AppState`; it comes in solely through `#name`, twice.
    const bool bound = t.str() == "AppState";
    EXPECT_EQ(t.span, bound ? 42U : 3U) << t.str();
    // The template's own tokens resolve at the mixed site wherever they are
    // located; the bound ones as they did.
    EXPECT_EQ(t.resolution, bound ? Resolution::Own : Resolution::MixedSite) << t.str();
  }
  TokenStream own;
  // A plain span such as 3 above gives the template's tokens the mixed site. `Site::own` keeps the
  // location and makes them resolve like the bound ones, so here no token may differ.
  quote(own, Site::own(3), "Self { #name }", {arg("name", name)});
  for (const Token& t : own) EXPECT_EQ(t.resolution, Resolution::Own) << t.str();
}

TEST(Quote, LexesIdentifiersNumbersAndStringsAsTheCompilerDoes) {
  const TokenStream out = quoted(0, R"(x1 0u8 1_000 "a \"b\" \\" _y)");
  std::string kinds;
  for (const Token& t : out) {
    // Each token becomes a kind letter and its text, so `0u8` must come out as one `L[0u8]` and
    // not as a number followed by an identifier. Anything that is neither identifier nor literal
    // shows as `P`.
    kinds += t.kind == TokenKind::Ident ? 'I' : t.kind == TokenKind::Literal ? 'L' : 'P';
    kinds += '[' + std::string(t.str()) + ']';
  }
  EXPECT_EQ(kinds, R"(I[x1]L[0u8]L[1_000]L["a \"b\" \\"]I[_y])");
}

TEST(Quote, PunctuationIsJointOnlyWhenAnotherFollowsDirectly) {
  const TokenStream x = quoted(0, "x");
  TokenStream out;
  quote(out, 0, "::a -> b : : c &#x 'a", {arg("x", x)});
  std::string spacing;
  for (const Token& t : out) {
    if (t.kind == TokenKind::Punct) spacing += t.spacing == Spacing::Joint ? 'J' : 'A';
  }
  // `::` joint+alone, `->` joint+alone, `: :` alone alone, `&` before a placeholder alone, `'`
  // joint
  EXPECT_EQ(spacing, "JAJAAAAJ");
}

TEST(Quote, GroupsLinkTheirDelimitersAroundSubstitutedTokens) {
  TokenStream three;
  quote(three, 0, "x y z");
  TokenStream out;
  out.push_back(three[0]);  // the template's tokens are linked relative to where they land
  quote(out, 0, "a ( b [ #three ] { } ) d", {arg("three", three)});
  // One token was there before. Then `a` lands at 1, `(` at 2, `b` at 3, `[` at 4, `x y z` at 5 to
  // 7, `]` at 8, `{` and `}` at 9 and 10, `)` at 11 and `d` at 12.
  ASSERT_EQ(out.size(), 13U);
  EXPECT_TRUE(out[2].is_open(Delimiter::Paren));
  // A link is the distance between the two delimiters, stored on both: 11 - 2 = 9 here and 8 - 4 =
  // 4 for the brackets. The three substituted tokens count, so links can't be taken from the
  // template text alone.
  EXPECT_EQ(out[2].link, 9U);
  EXPECT_EQ(out[11].link, 9U);
  EXPECT_TRUE(out[4].is_open(Delimiter::Bracket));
  EXPECT_EQ(out[4].link, 4U);
  EXPECT_EQ(out[8].link, 4U);
  EXPECT_EQ(out[9].link, 1U);
}

TEST(Quote, GeneratedArgumentsKeepTheirTextAlive) {
  TokenStream out;
  {
    // `lit` is destroyed at the end of this block, before `out` is printed. The text of a
    // generated literal therefore has to live as long as the tokens copied from it.
    const TokenStream lit = string_literal("say \"hi\"\\", 1);
    quote(out, 0, "f(#lit)", {arg("lit", lit)});
  }
  EXPECT_EQ(to_string(out), R"(f("say \"hi\"\\"))");
}

TEST(Quote, BindsPlaceholdersByNameWhateverTheOrderOfTheBindings) {
  const TokenStream a = quoted(1, "a");
  const TokenStream b = quoted(2, "b");
  const TokenStream ab = quoted(3, "ab");
  const TokenStream out = quoted(0, "#b #a #b #ab", {arg("ab", ab), arg("a", a), arg("b", b)});
  EXPECT_EQ(to_string(out), "b a b ab");
  EXPECT_EQ(out[0].span, 2U);
  EXPECT_EQ(out[1].span, 1U);
  EXPECT_EQ(out[3].span, 3U);
  EXPECT_EQ(out.fault(), TemplateFault::None);
}

// A malformed template writes nothing and leaves its fault in the stream it
// was written to, which passes it on: the driver makes the whole derive an
// internal error of it.
TEST(Quote, MalformedTemplatesWriteNothingAndLeaveTheirFaultInTheStream) {
  struct Case {
    const char* text;
    std::vector<std::string_view> names;
    TemplateFault fault;
  };
  const Case cases[] = {
      {"impl X for #tpye {}", {"ty"}, TemplateFault::Unbound},
      {"impl X for Y {}", {"ty"}, TemplateFault::Unused},
      {"#a #b", {"a", "b", "a"}, TemplateFault::BoundTwice},
      {"#a", {"a", "a"}, TemplateFault::BoundTwice},
      {"f(x", {}, TemplateFault::Lexing},
      {"f(x]", {}, TemplateFault::Lexing},
      {"x) (", {}, TemplateFault::Lexing},
      {"f(\"x)", {}, TemplateFault::Lexing},
      {"\"x\\\"", {}, TemplateFault::Lexing},
      {"a `b", {}, TemplateFault::Lexing},
      {"a \\ b", {}, TemplateFault::Lexing},
      // A fault past the point where the template wrote a group.
      {"{ ( #a ) } #b", {"a"}, TemplateFault::Unbound},
  };
  const TokenStream x = quoted(7, "x");
  for (const Case& c : cases) {
    std::vector<Bound> bound;
    bound.reserve(c.names.size());
    for (const std::string_view name : c.names) bound.push_back(arg(name, x));
    TokenStream out = quoted(1, "before");
    quote_bound(out, 1, Template::lasting(c.text), bound.data(), bound.size());
    EXPECT_EQ(to_string(out), "before") << c.text;
    EXPECT_EQ(out.fault(), c.fault) << c.text;
  }
  // Of several faults, the first stands; it travels into every stream that
  // takes in one with a fault, appended, bound or copied.
  TokenStream unbound = quoted(0, "#nothing");
  EXPECT_TRUE(unbound.empty());
  quote(unbound, 0, "(");
  EXPECT_EQ(unbound.fault(), TemplateFault::Unbound);
  TokenStream appended = quoted(0, "a");
  appended.append(quoted(0, "b)"));
  EXPECT_EQ(appended.fault(), TemplateFault::Lexing);
  const TokenStream bound = quoted(0, "f(#x)", {arg("x", unbound)});
  EXPECT_EQ(to_string(bound), "f()");
  EXPECT_EQ(bound.fault(), TemplateFault::Unbound);
  EXPECT_EQ(TokenStream(bound).fault(), TemplateFault::Unbound);
  EXPECT_EQ(quoted(0, "f(#x)", {arg("x", quoted(0, "x"))}).fault(), TemplateFault::None);
  EXPECT_EQ(describe(TemplateFault::Unbound), "a placeholder has no binding");
}

TEST(Quote, NestingOrLengthPastTheLimitIsAFaultNotAnOverflow) {
  const std::string deep = std::string(64, '(') + std::string(64, ')');
  EXPECT_EQ(quoted(0, Template::lasting(deep)).size(), 128U);
  const std::string deeper = std::string(65, '(') + std::string(65, ')');
  EXPECT_TRUE(quoted(0, Template::lasting(deeper)).empty());
  EXPECT_EQ(quoted(0, Template::lasting(deeper)).fault(), TemplateFault::Lexing);
  std::string longest;
  for (int i = 0; i < 512; ++i) longest += "x ";
  EXPECT_EQ(quoted(0, Template::lasting(longest)).size(), 512U);
  const std::string longer = longest + "x";
  EXPECT_TRUE(quoted(0, Template::lasting(longer)).empty());
  EXPECT_EQ(quoted(0, Template::lasting(longer)).fault(), TemplateFault::Lexing);
  const std::string word(65535, 'x');
  EXPECT_EQ(quoted(0, Template::lasting(word)).size(), 1U);
  EXPECT_TRUE(quoted(0, Template::lasting(word + "x")).empty());
  EXPECT_EQ(quoted(0, Template::lasting(word + "x")).fault(), TemplateFault::Lexing);
}

// Every template of the engine, as its sources write it: the template text
// and the names bound to it, checked as `quote` checks them when it runs,
// so that a template on a path no other test takes cannot ship malformed.
struct SourceTemplate {
  std::string where;  // file:line
  std::string text;
  // Repeated names are kept, so that a name bound twice reaches `quote_bound` and is reported
  // there.
  std::vector<std::string> names;
};

// A crude C++ token: an identifier, a string literal (its text unescaped,
// `literal` set), or one other character. Comments and character literals
// are skipped.
struct CppToken {
  std::string text;
  bool literal = false;
  int line = 0;
};

std::vector<CppToken> cpp_tokens(const std::string& src) {
  std::vector<CppToken> out;
  int line = 1;
  std::size_t i = 0;
  while (i < src.size()) {
    const char c = src[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      ++i;
    } else if (src.compare(i, 2, "//") == 0) {
      while (i < src.size() && src[i] != '\n') ++i;
    } else if (src.compare(i, 2, "/*") == 0) {
      const std::size_t end = src.find("*/", i + 2);
      // Walks over the comment instead of jumping to its end, because the line breaks inside it
      // count towards the line numbers reported later.
      for (; i < end + 2; ++i) line += src[i] == '\n' ? 1 : 0;
    } else if (c == '"' || c == '\'') {
      // Character literals go through the same loop and are dropped afterwards. Otherwise a `'('`
      // or `'"'` in the sources would upset the bracket depth or open a string.
      CppToken t{.text = {}, .literal = c == '"', .line = line};
      for (++i; src[i] != c; ++i) {
        // Steps over the backslash and takes the next character as it is, so `\"` adds a quote to
        // the text instead of ending the literal.
        if (src[i] == '\\') ++i;
        t.text += src[i];
      }
      ++i;
      if (t.literal) out.push_back(t);
    } else if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_') {
      std::size_t j = i;
      while (j < src.size() &&
             (std::isalnum(static_cast<unsigned char>(src[j])) != 0 || src[j] == '_'))
        ++j;
      out.push_back({.text = src.substr(i, j - i), .literal = false, .line = line});
      i = j;
    } else {
      out.push_back({.text = std::string(1, c), .literal = false, .line = line});
      ++i;
    }
  }
  return out;
}

// The arguments of the call whose `(` is at `open`, split at top-level
// commas; `close` is set to the `)`.
std::vector<std::vector<CppToken>> call_arguments(const std::vector<CppToken>& ts, std::size_t open,
                                                  std::size_t& close) {
  // Starts with one empty argument, so a call `f()` yields one empty list and not none.
  std::vector<std::vector<CppToken>> args(1);
  int depth = 0;
  for (std::size_t i = open + 1; i < ts.size(); ++i) {
    // A literal counts as empty text here. Templates are full of brackets and commas, and a
    // `"f(x"` must not change the depth.
    const std::string& s = ts[i].literal ? std::string() : ts[i].text;
    // Tested before the depth is lowered: at depth 0 a `)` can only be the one that closes the
    // call.
    if (depth == 0 && s == ")") {
      close = i;
      break;
    }
    if (s == "(" || s == "[" || s == "{") ++depth;
    if (s == ")" || s == "]" || s == "}") --depth;
    if (depth == 0 && s == ",") {
      args.emplace_back();
    } else {
      args.back().push_back(ts[i]);
    }
  }
  return args;
}

std::vector<SourceTemplate> engine_templates() {
  namespace fs = std::filesystem;
  const fs::path root = NVM_ENGINE_SRC_DIR;
  std::vector<SourceTemplate> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string file = fs::relative(entry.path(), root).generic_string();
    // The scan goes by name and would take a declaration `quote(` for a call, so the quoter's own
    // files are left out.
    if (!entry.is_regular_file() || file.starts_with("syntax/quote.")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<CppToken> ts = cpp_tokens(text.str());
    // Goes on with the next token after a match, so a `quoted(...)` nested in the arguments of
    // another call is found too.
    for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
      const bool is_quote = !ts[i].literal && ts[i].text == "quote";
      const bool is_quoted = !ts[i].literal && ts[i].text == "quoted";
      if ((!is_quote && !is_quoted) || ts[i + 1].literal || ts[i + 1].text != "(") continue;
      std::size_t close = 0;
      const auto args = call_arguments(ts, i + 1, close);
      // `quote` takes the output stream and the site before the template, `quoted` just the site.
      const std::size_t at = is_quote ? 2 : 1;
      SourceTemplate t{file + ":" + std::to_string(ts[i].line), {}, {}};
      // The template: string literals alone, which the compiler joins.
      bool literal = args.size() > at && !args[at].empty();
      for (const CppToken& piece : literal ? args[at] : std::vector<CppToken>{}) {
        literal = literal && piece.literal;
        t.text += piece.text;
      }
      EXPECT_TRUE(literal) << t.where << ": a template that is not a literal escapes this check";
      EXPECT_LE(args.size(), at + 2) << t.where;
      if (args.size() > at + 1) {
        // The bindings: a braced list of `arg("name", ...)`.
        const std::vector<CppToken>& list = args[at + 1];
        EXPECT_TRUE(!list.empty() && list.front().text == "{" && list.back().text == "}")
            << t.where;
        int depth = 0;
        // In `{arg("a", a), arg("b", b)}` elements start at the `{` and at the comma at depth 1;
        // the comma inside `arg(...)` is at depth 2. The bound `k + 2` leaves out an empty `{}`
        // and a trailing comma, after which no binding follows.
        for (std::size_t k = 0; k + 2 < list.size(); ++k) {
          const std::string& s = list[k].literal ? std::string() : list[k].text;
          if (s == "(" || s == "[" || s == "{") ++depth;
          if (s == ")" || s == "]" || s == "}") --depth;
          const bool element_start = k == 0 || (depth == 1 && s == ",");
          if (!element_start) continue;
          const bool is_arg = list[k + 1].text == "arg" && k + 3 < list.size() &&
                              list[k + 2].text == "(" && list[k + 3].literal;
          EXPECT_TRUE(is_arg) << t.where << ": a binding not written as arg(\"name\", ...)";
          if (is_arg) t.names.push_back(list[k + 3].text);
        }
      }
      found.push_back(std::move(t));
    }
  }
  return found;
}

TEST(Quote, EveryTemplateOfTheEngineLexesAndBindsEachPlaceholderOnce) {
  const std::vector<SourceTemplate> templates = engine_templates();
  // The generators and the error renderer write templates: a scan that finds
  // none has lost them, not checked them.
  ASSERT_GT(templates.size(), 10U);
  const TokenStream x = quoted(0, "x");
  for (const SourceTemplate& t : templates) {
    std::vector<Bound> bound;
    bound.reserve(t.names.size());
    for (const std::string& name : t.names) bound.push_back(arg(name, x));
    TokenStream out;
    quote_bound(out, 0, Template::lasting(t.text), bound.data(), bound.size());
    EXPECT_EQ(out.fault(), TemplateFault::None) << t.where << ": " << t.text;
  }
}

}  // namespace
