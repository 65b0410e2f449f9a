// The byte codec of the C ABI: token streams to and from the wire format
// described in norvane_macros.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "syntax/token.hpp"

namespace norvane::bridge {

// Decodes the `size` bytes at `bytes`, a whole buffer. Tokens point into it,
// so it must outlive them. Any malformation is an error with a description;
// nothing is ever read out of bounds.
std::expected<syntax::TokenStream, std::string> decode(const std::uint8_t* bytes, std::size_t size);

// What a group's three spans are on the wire.
enum class GroupSpans : std::uint8_t {
  Whole,      // the group's `group_span`, three times: the engine's answer
  Delimiters  // the opening and closing delimiters' own spans, then the whole
              // group's, as the host writes its input (for tools and tests)
};

// The number of bytes a stream encodes to, and its encoding written to `out`,
// which has room for that many: the answer is written once, straight into
// the buffer handed to the host.
std::size_t encoded_size(const syntax::TokenStream& tokens);
void encode_to(const syntax::TokenStream& tokens, GroupSpans spans, std::uint8_t* out);

// Encodes a stream.
std::vector<std::uint8_t> encode(const syntax::TokenStream& tokens,
                                 GroupSpans spans = GroupSpans::Whole);

}  // namespace norvane::bridge
