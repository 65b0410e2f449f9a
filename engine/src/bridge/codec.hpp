// The byte codec of the C ABI: token streams to and from the wire format
// described in norvane_macros.h.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "syntax/token.hpp"

namespace norvane::bridge {

// Decodes a whole buffer. Tokens point into `bytes`, which must outlive them.
// Any malformation is an error with a description; nothing is ever read out
// of bounds.
std::expected<syntax::TokenStream, std::string> decode(std::span<const std::uint8_t> bytes);

// What a group's three spans are on the wire.
enum class GroupSpans : std::uint8_t {
  Whole,      // the group's `group_span`, three times: the engine's answer
  Delimiters  // the opening and closing delimiters' own spans, then the whole
              // group's, as the host writes its input (for tools and tests)
};

// Encodes a stream.
std::vector<std::uint8_t> encode(const syntax::TokenStream& tokens,
                                 GroupSpans spans = GroupSpans::Whole);

}  // namespace norvane::bridge
