// The checked result and the optional: what they hold survives copies, moves
// and assignments between full and empty (success and failure), each value
// is destroyed exactly once, and the debug build refuses to read a value
// that is not there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "syntax/error.hpp"
#include "syntax/optional.hpp"

namespace {

using norvane::syntax::Diag;
using norvane::syntax::Error;
using norvane::syntax::fail;
using norvane::syntax::kNone;
using norvane::syntax::message;
using norvane::syntax::Optional;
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

// An optional span or token copies as bytes, as the value does.
static_assert(std::is_trivially_copyable_v<Optional<std::uint32_t>>);
static_assert(!std::is_trivially_copyable_v<Optional<Counted>>);

TEST(Optional, KeepsItsValueThroughCopiesMovesAssignmentsAndEmplace) {
  {
    Optional<Counted> a = Counted("a");
    Optional<Counted> none = kNone;
    ASSERT_TRUE(a.has_value());
    ASSERT_FALSE(none);
    EXPECT_EQ(Counted::live, 1);

    Optional<Counted> b = a;
    EXPECT_EQ(b->text, "a");
    b = none;
    EXPECT_FALSE(b);
    b = std::move(a);
    EXPECT_EQ((*b).text, "a");
    EXPECT_EQ(Counted::live, 2);  // b, and the moved-from value left in a
    a = kNone;
    EXPECT_EQ(Counted::live, 1);
    const Optional<Counted>& same = b;
    b = same;
    EXPECT_EQ(b->text, "a");

    EXPECT_EQ(b.emplace("c").text, "c");
    EXPECT_EQ(none.emplace("d").text, "d");
    EXPECT_EQ(Counted::live, 2);
    b.reset();
    b.reset();
    EXPECT_FALSE(b);
    EXPECT_EQ(Counted::live, 1);
  }
  EXPECT_EQ(Counted::live, 0);

  Optional<std::uint32_t> span = 7U;
  const Optional<std::uint32_t> copy = span;
  span = kNone;
  EXPECT_FALSE(span);
  EXPECT_EQ(*copy, 7U);
}

#ifndef NDEBUG
TEST(ResultDeathTest, TheDebugBuildRefusesToReadWhatIsNotThere) {
  const Result<Counted> failed = failure(1);
  const Result<Counted> succeeded = success("s");
  EXPECT_DEATH((void)failed->text, "the value of a failed result");
  EXPECT_DEATH((void)succeeded.error(), "the error of a successful result");
  EXPECT_DEATH((void)Result<void>{}.error(), "the error of a successful result");
  const Optional<Counted> none;
  EXPECT_DEATH((void)none->text, "the value of an empty optional");
}
#endif

}  // namespace
