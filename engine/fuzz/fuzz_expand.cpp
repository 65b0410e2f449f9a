// Fuzzes the whole engine behind the C ABI: arbitrary bytes as a token
// buffer, and arbitrary text lexed into tokens, through every derive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib.hpp"
#include "norvane_macros.h"
#include "syntax/lexer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::uint32_t derive = 0; derive <= NVM_DERIVE_FROM_REF; ++derive) {
    nvm_buffer out{};
    nvm_expand(derive, data, size, &out);
    nvm_buffer_free(&out);
  }
  norvane::syntax::LexedSource src;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  if (norvane::syntax::lex(src, std::string(reinterpret_cast<const char*>(data), size))) {
    for (std::uint8_t derive = 0; derive <= NVM_DERIVE_FROM_REF; ++derive) {
      (void)norvane::expand_derive(static_cast<norvane::Derive>(derive),
                                   norvane::syntax::range_of(src.tokens));
    }
  }
  return 0;
}
