// What the fuzz targets hold the engine to, beyond not crashing. A broken
// invariant prints what broke and aborts, which libFuzzer and the corpus
// replay both report as a finding.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "syntax/token.hpp"

namespace norvane::fuzz {

[[noreturn]] void broken(const char* file, int line, std::string_view what);

#define NVM_CHECK(cond, what)                                                  \
  do {                                                                         \
    const bool nvm_check_holds = (cond);                                       \
    if (!nvm_check_holds) ::norvane::fuzz::broken(__FILE__, __LINE__, (what)); \
  } while (false)

// A buffer read against the input grammar of the C header, independently of
// the engine's codec.
struct WireShape {
  bool well_formed = false;
  std::string problem;            // why not, when malformed
  std::set<std::uint32_t> spans;  // every span id in it
  std::uint32_t leaves = 0;       // its identifiers and literals
  // The opening span of the first group nested deeper than NVM_MAX_GROUP_DEPTH.
  std::optional<std::uint32_t> too_deep;
};
WireShape read_wire(std::span<const std::uint8_t> bytes);

// Every span id of a stream: its tokens', its groups' and their closers'.
std::set<std::uint32_t> spans_of(const syntax::TokenStream& tokens);

// The C ABI on a buffer, for every derive: the status and answer invariants of
// the header, and the same answer twice.
void check_abi(std::span<const std::uint8_t> bytes);

// Where the invisible groups of an input come from.
enum class Groups : bool {
  Any,        // anywhere, as `(@ ... @)` in text puts them
  Fragments,  // only around what a macro fragment can hold
};

// A token stream as derive input (the lexer's, or one edited from it): every
// derive through the C ABI and directly, with the same answer; spans only from
// the input; the item parsers agree and keep their node ranges balanced;
// `#[derive(FromRef)]` prints every field type as written (where the fields
// are what a splitter at commas finds, which needs its invisible groups, if
// any, to be fragments: rustc never puts a comma of the field list in one).
void check_expansions(const syntax::TokenStream& input, Groups groups);

// A bit for each derive whose answer holds an error that looks like a syntax
// error, other than "expected `struct`" at the keyword of an enum or a union.
std::uint32_t syntax_error_derives(const syntax::TokenStream& input);

}  // namespace norvane::fuzz
