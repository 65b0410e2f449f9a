// Token streams on the wire as the host writes them, for the tests, the fuzz
// targets and the benchmark: the engine itself only writes its answer.
#pragma once

#include <cstdint>
#include <vector>

#include "syntax/token.hpp"

namespace norvane::tools {

// What a group's three spans are on the wire.
enum class GroupSpans : std::uint8_t {
  Whole,      // the group's `group_span`, three times, as the engine answers
  Delimiters  // the opening and closing delimiters' own spans, then the whole
              // group's, as the host writes its input
};

std::vector<std::uint8_t> encode(const syntax::TokenStream& tokens,
                                 GroupSpans spans = GroupSpans::Whole);

}  // namespace norvane::tools
