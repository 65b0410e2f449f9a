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

// Encodes a stream; a group takes its `group_span` for all three of its spans.
std::vector<std::uint8_t> encode(const syntax::TokenStream& tokens);

}  // namespace norvane::bridge
