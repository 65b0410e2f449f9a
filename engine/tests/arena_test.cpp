#include "syntax/arena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using norvane::syntax::NodeStore;
using norvane::syntax::Seq;
using norvane::syntax::SeqBuilder;

struct Small {
  std::uint64_t value;
};
struct Large {
  std::uint64_t value;
  char padding[4096];
};

// Sequences built side by side, the way fields and their attributes are:
// each push to one builder may follow an allocation by the other, so a
// builder grows in place or moves; none of it may lose or mix elements, also
// past the end of a chunk and for blocks larger than any chunk.
TEST(NodeStore, InterleavedSequencesKeepTheirElements) {
  struct Case {
    int outer;
    int inner;  // inner elements pushed, in a sequence of their own, per outer element
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{3, 1}, Case{40, 3}, Case{2000, 2}}) {
    NodeStore store;
    std::vector<Seq<Small>> inners;
    SeqBuilder<Small> outer(&store.arena());
    for (int i = 0; i < c.outer; ++i) {
      SeqBuilder<Small> inner(&store.arena());
      for (int j = 0; j < c.inner; ++j) inner.push({static_cast<std::uint64_t>(i * 100 + j)});
      inners.push_back(inner.finish());
      outer.push({static_cast<std::uint64_t>(i)});
    }
    const Seq<Small> all = outer.finish();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(c.outer));
    EXPECT_EQ(all.empty(), c.outer == 0);
    for (int i = 0; i < c.outer; ++i) {
      EXPECT_EQ(all[i].value, static_cast<std::uint64_t>(i)) << c.outer << " " << i;
      ASSERT_EQ(inners[i].size(), static_cast<std::size_t>(c.inner));
      for (int j = 0; j < c.inner; ++j) {
        EXPECT_EQ(inners[i][j].value, static_cast<std::uint64_t>(i * 100 + j));
      }
    }
  }
  NodeStore store;
  SeqBuilder<Large> large(&store.arena());
  for (std::uint64_t i = 0; i < 40; ++i) large.push({i, {}});
  const Seq<Large> seq = large.finish();
  std::uint64_t expected = 0;
  for (const Large& l : seq) EXPECT_EQ(l.value, expected++);
  EXPECT_EQ(expected, 40U);
}

// A copy of a store keeps its blocks alive after the original is gone, and
// what is allocated through either is freed once, with the last of them.
TEST(NodeStore, CopiesShareTheBlocksUntilTheLastGoes) {
  Seq<Small> seq;
  NodeStore kept;
  {
    NodeStore original;
    SeqBuilder<Small> b(&original.arena());
    for (std::uint64_t i = 0; i < 300; ++i) b.push({i});
    seq = b.finish();
    kept = original;
    NodeStore moved = std::move(original);
    SeqBuilder<Small> more(&moved.arena());
    more.push({7});
    EXPECT_EQ(more.finish().front().value, 7U);
  }
  ASSERT_EQ(seq.size(), 300U);
  EXPECT_EQ(seq.front().value, 0U);
  EXPECT_EQ(seq.back().value, 299U);
}

}  // namespace
