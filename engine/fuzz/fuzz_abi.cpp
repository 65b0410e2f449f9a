// The C ABI fed arbitrary bytes: a malformed buffer is an internal error with
// a message, a well-formed one never is; the answer re-decodes strictly and
// holds only span ids of the input; a second call answers the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  norvane::fuzz::check_abi(std::span<const std::uint8_t>(data, size));
  return 0;
}
