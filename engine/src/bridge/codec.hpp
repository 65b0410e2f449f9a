// The byte codec of the C ABI: the host's input to a token stream, and the
// engine's answer to bytes, in the grammars described in norvane_macros.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::bridge {

// Decodes the `size` bytes at `bytes`, a whole input buffer. Tokens point
// into it, so it must outlive them. Any malformation is an error at the call
// site with a description; nothing is ever read out of bounds.
syntax::Result<syntax::TokenStream> decode(const std::uint8_t* bytes, std::size_t size);

// An answer's bytes, allocated with malloc for the host, which frees them
// with `nvm_buffer_free`: `data` is null when there was no memory for them.
struct Answer {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// The answer `tokens` to `input` (the stream `decode` gave): the input's
// identifiers and literals that `tokens` holds at their own spans are handed
// back by number, each span that resolves elsewhere than located is written
// once, each name of the other identifiers once, groups after their
// contents, and the identifiers that ask the compiler with their refusals.
Answer encode_answer(const syntax::TokenStream& tokens, const syntax::TokenStream& input);

}  // namespace norvane::bridge
