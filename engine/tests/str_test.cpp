#include "syntax/str.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "syntax/text.hpp"

namespace {

using norvane::syntax::Str;
using norvane::syntax::Text;

// The lexicon and the message table read views at compile time.
static_assert(Str("r#type").starts_with("r#") && !Str("r").starts_with("r#"));
static_assert(Str("a%b%").find('%') == 1 && Str("a%b%").find('%', 2) == 3);
static_assert(Str("abc").substr(1) == "bc" && Str("as") < Str("async"));

// Searching and slicing at the edges, as std::string_view does them.
TEST(Str, FindsAndSlicesAsTheStandardViewDoes) {
  struct Case {
    const char* text;
    char c;
    std::size_t from;
  };
  for (const Case c : {Case{"", 'a', 0}, Case{"a", 'a', 0}, Case{"a", 'a', 1}, Case{"a/b/", '/', 2},
                       Case{"a/b/", '/', 4}, Case{"a/b/", '/', 9}, Case{"abc", 'x', 0}}) {
    const std::string_view want(c.text);
    const Str s(c.text);
    EXPECT_EQ(s.find(c.c, c.from), want.find(c.c, c.from)) << c.text << " from " << c.from;
    if (c.from <= want.size()) {
      for (const std::size_t n : {std::size_t{0}, std::size_t{1}, Str::npos}) {
        EXPECT_EQ(std::string_view(s.substr(c.from, n)), want.substr(c.from, n)) << c.text;
      }
    }
  }
  Str rest("r#name");
  rest.remove_prefix(2);
  EXPECT_EQ(rest, "name");
  EXPECT_EQ(rest.front(), 'n');
  EXPECT_EQ(rest.back(), 'e');
}

// The keywords are searched in the order `<` gives: bytes compared unsigned,
// a prefix first, as std::string_view compares them.
TEST(Str, OrdersAsTheStandardViewDoes) {
  const char* texts[] = {"",  "a",    "ab",   "abc",          "b",    "B",
                         "_", "\x7f", "\x80", "\xe2\x80\xae", "a\xff"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      EXPECT_EQ(Str(a) < Str(b), std::string_view(a) < std::string_view(b)) << a << " < " << b;
      EXPECT_EQ(Str(a) == Str(b), std::string_view(a) == std::string_view(b)) << a << " == " << b;
    }
  }
}

// The tools and the tests compare the engine's text with the standard
// library's in either order, convert it when they ask, and GoogleTest prints
// it as text.
TEST(Str, TalksToTheStandardLibrarysStrings) {
  const std::string owned = "state";
  const std::string_view view = "state";
  const Str s = view;
  const Text t(s);
  EXPECT_TRUE(s == owned && owned == s && s == view && view == s && s == "state");
  EXPECT_TRUE(t == owned && owned == t && t == view && view == t && t == s && s == t);
  EXPECT_FALSE(s != "state" || t != "state" || s == "stat" || t == "states");
  EXPECT_EQ(std::string_view(s).data(), view.data());
  EXPECT_EQ(std::string(t), owned);
  EXPECT_EQ(::testing::PrintToString(s), "state");
  EXPECT_EQ(::testing::PrintToString(t), "state");
}

}  // namespace
