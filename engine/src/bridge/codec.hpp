// The byte codec of the C ABI: token streams to and from the wire format
// described in norvane_macros.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::bridge {

// Decodes the `size` bytes at `bytes`, a whole buffer. Tokens point into it,
// so it must outlive them. Any malformation is an error at the call site with
// a description; nothing is ever read out of bounds.
syntax::Result<syntax::TokenStream> decode(const std::uint8_t* bytes, std::size_t size);

// The number of bytes one token's record takes on the wire (a group's
// opening record holds its three spans at offsets 2, 6 and 10), and the
// number of bytes a stream encodes to.
std::size_t encoded_size(const syntax::Token& t);
std::size_t encoded_size(const syntax::TokenStream& tokens);

// The engine's answer, written to `out`, which has room for `encoded_size`
// bytes: it is written once, straight into the buffer handed to the host.
// A group carries its `group_span` as all three of its spans.
void encode_to(const syntax::TokenStream& tokens, std::uint8_t* out);

}  // namespace norvane::bridge
