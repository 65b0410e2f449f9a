// Arbitrary text through the lexer into every derive. `(@ ... @)` in the text
// is an invisible group, as a declarative macro's fragment leaves it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "checks.hpp"
#include "tools/lexer.hpp"
#include "tools/token_edit.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  norvane::tools::LexedSource src;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias the bytes
  if (!norvane::tools::lex(src, std::string(reinterpret_cast<const char*>(data), size))) return 0;
  norvane::fuzz::check_expansions(norvane::tools::with_invisible_groups(src.tokens),
                                  norvane::fuzz::Groups::Any);
  return 0;
}
