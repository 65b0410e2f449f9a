// Fuzzes the whole engine behind the C ABI: arbitrary bytes as a token
// buffer, and arbitrary text lexed into tokens, through every derive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "derives.hpp"
#include "frame.hpp"
#include "norvane_macros.h"
#include "tools/lexer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const norvane::DeriveSpec& d : norvane::kDerives) {
    nvm_buffer out{};
    nvm_expand(static_cast<std::uint32_t>(d.derive), data, size, &out);
    nvm_buffer_free(&out);
  }
  norvane::syntax::LexedSource src;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  if (norvane::syntax::lex(src, std::string(reinterpret_cast<const char*>(data), size))) {
    for (const norvane::DeriveSpec& d : norvane::kDerives) {
      (void)norvane::run_derive(d.derive, norvane::syntax::range_of(src.tokens));
    }
  }
  return 0;
}
