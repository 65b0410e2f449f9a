// The checked result: what it holds survives copies, moves and assignments
// between success and failure, each value is destroyed exactly once, and
// the debug build refuses to read the side a result does not hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "syntax/error.hpp"

namespace {

using norvane::syntax::Diag;
using norvane::syntax::Error;
using norvane::syntax::fail;
using norvane::syntax::message;
using norvane::syntax::Result;

// A value that counts its live copies, so that a leaked or twice-destroyed
// value shows in `live`.
struct Counted {
  static int live;
  std::string text;
  explicit Counted(std::string t) : text(std::move(t)) { ++live; }
  Counted(const Counted& other) : text(other.text) { ++live; }
  Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++live; }
  Counted& operator=(const Counted&) = delete;
  Counted& operator=(Counted&&) = delete;
  ~Counted() { --live; }
};
int Counted::live = 0;

Result<Counted> success(const char* text) { return Counted(text); }
Result<Counted> failure(std::uint32_t span) {
  return fail(Error::at(span, message(Diag::ExpectedOne, "`,`")));
}

TEST(Result, KeepsItsSideThroughCopiesMovesAndAssignments) {
  {
    Result<Counted> a = success("a");
    Result<Counted> b = failure(7);
    ASSERT_TRUE(a.has_value());
    ASSERT_FALSE(b);
    EXPECT_EQ(Counted::live, 1);

    Result<Counted> a2 = a;
    Result<Counted> b2 = b;
    EXPECT_EQ(a2->text, "a");
    EXPECT_EQ(b2.error(), b.error());
    EXPECT_EQ(Counted::live, 2);

    // Every pair of sides, by copy and by move.
    a2 = b;
    EXPECT_FALSE(a2);
    EXPECT_EQ(a2.error().message, "expected `,`");
    EXPECT_EQ(a2.error().first, 7U);
    EXPECT_EQ(Counted::live, 1);
    b2 = a;
    EXPECT_EQ(b2->text, "a");
    EXPECT_EQ(Counted::live, 2);
    b2 = success("c");
    EXPECT_EQ((*b2).text, "c");
    EXPECT_EQ(Counted::live, 2);
    a2 = failure(9);
    EXPECT_EQ(a2.error().last, 9U);
    a2 = std::move(b2);
    EXPECT_EQ(a2->text, "c");
    b2 = a2;
    const Result<Counted>& same = b2;
    b2 = same;
    EXPECT_EQ(b2->text, "c");
    EXPECT_EQ(Counted::live, 3);

    Result<Counted> moved = std::move(a);
    EXPECT_EQ(moved->text, "a");
  }
  EXPECT_EQ(Counted::live, 0);
}

TEST(Result, VoidIsASuccessUnlessMadeFromAFailure) {
  const Result<void> ok{};
  const Result<void> failed = fail(Error::at(3, message(Diag::UnexpectedToken)));
  EXPECT_TRUE(ok.has_value());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), Error::at(3, message(Diag::UnexpectedToken)));
}

#ifndef NDEBUG
TEST(ResultDeathTest, TheDebugBuildRefusesToReadTheSideAResultDoesNotHold) {
  const Result<Counted> failed = failure(1);
  const Result<Counted> succeeded = success("s");
  EXPECT_DEATH((void)failed->text, "the value of a failed result");
  EXPECT_DEATH((void)succeeded.error(), "the error of a successful result");
  EXPECT_DEATH((void)Result<void>{}.error(), "the error of a successful result");
}
#endif

}  // namespace
