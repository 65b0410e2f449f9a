#include "tools/wire.hpp"

#include <cstddef>

#include "bridge/codec.hpp"

namespace norvane::tools {

namespace {

void put_u32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8U * static_cast<unsigned>(i)));
}

}  // namespace

std::vector<std::uint8_t> encode(const syntax::TokenStream& tokens, GroupSpans spans) {
  std::vector<std::uint8_t> out(bridge::encoded_size(tokens));
  bridge::encode_to(tokens, out.data());
  if (spans == GroupSpans::Whole) return out;
  // The engine writes a group's whole span three times: the delimiters' own
  // go over the first two.
  std::size_t at = 1;  // after the version
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const syntax::Token& t = tokens[i];
    if (t.kind == syntax::TokenKind::Open) {
      put_u32(&out[at + 2], t.span);
      put_u32(&out[at + 6], tokens[i + t.link].span);
    }
    at += bridge::encoded_size(t);
  }
  return out;
}

}  // namespace norvane::tools
