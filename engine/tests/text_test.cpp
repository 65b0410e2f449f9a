#include "syntax/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

using norvane::syntax::Text;

// Growth past the first block and past doubling keeps every byte, in order,
// also when what is appended is a view of the text itself, which the growth
// frees.
TEST(Text, GrowsKeepingItsBytesAlsoWhenAppendingItself) {
  Text t;
  std::string want;
  for (int i = 0; i < 40; ++i) {
    t += 'a';
    t += "bc";
    want += "abc";
  }
  EXPECT_EQ(std::string(t.data(), t.size()), want);
  for (int i = 0; i < 4; ++i) {
    t += t.view();
    want += want;
    ASSERT_EQ(std::string(t.data(), t.size()), want) << i;
  }
  char* room = t.extend(3);
  room[0] = 'x';
  room[1] = 'y';
  room[2] = 'z';
  EXPECT_EQ(std::string(t.data(), t.size()), want + "xyz");
}

TEST(Text, WritesNumbersInDecimal) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {10, "10"}, {1203, "1203"}, {UINT64_MAX, "18446744073709551615"}};
  for (const auto& [n, want] : cases) EXPECT_EQ(Text::number(n), want) << want;
  Text t("at byte ");
  t.append_number(42);
  EXPECT_EQ(t, "at byte 42");
}

// A copy owns its bytes; a moved-from text is empty and takes new ones.
TEST(Text, CopiesOwnTheirBytes) {
  Text a("first");
  Text b = a;
  a += " changed";
  EXPECT_EQ(b, "first");
  EXPECT_EQ(a, "first changed");
  Text c = std::move(a);
  EXPECT_EQ(c, "first changed");
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  a += "again";
  EXPECT_EQ(a, "again");
  b = c;
  EXPECT_EQ(b, c);
  EXPECT_FALSE(b == Text("first"));
}

}  // namespace
