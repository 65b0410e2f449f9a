// The host's half of the wire, for the tests, the fuzz targets and the
// benchmark: token streams written as the host writes its input, and the
// engine's answers read back into token streams.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::tools {

// What a group's three spans are on the wire.
enum class GroupSpans : std::uint8_t {
  Whole,      // the group's `group_span`, three times
  Delimiters  // the opening and closing delimiters' own spans, then the whole
              // group's, as the host writes its input
};

// `tokens` as the host's input (their resolutions, which the input does not
// carry, aside).
std::vector<std::uint8_t> encode(const syntax::TokenStream& tokens,
                                 GroupSpans spans = GroupSpans::Whole);

// The engine's answer `tokens` to `input`, as `nvm_expand` writes it.
std::vector<std::uint8_t> answer(const syntax::TokenStream& tokens,
                                 const syntax::TokenStream& input);

// An identifier of an answer that asks the compiler, and its refusal: the
// error that stands for the answer where the compiler refuses the name, its
// message written with the name as it is.
struct Ask {
  std::string name;
  bool raw = false;
  syntax::TokenStream refusal;
};

// An answer read back: its tokens as the engine wrote them (each at the span
// id and with the resolution it had; a group's three spans are its one),
// and the identifiers that ask. Texts point into the answer's bytes and the
// input, which must outlive it.
struct Decoded {
  syntax::TokenStream tokens;
  std::vector<Ask> asks;
};

// The answer `bytes` to `input`, read strictly: any malformation is an
// error with a description.
syntax::Result<Decoded> decode_answer(std::span<const std::uint8_t> bytes,
                                      const syntax::TokenStream& input);

}  // namespace norvane::tools
