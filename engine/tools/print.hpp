// The text form of a token stream, for people: the command-line expander,
// golden files and test failures. Adjacent punctuation is separated by a
// blank exactly when the first one is alone, so the text keeps every token's
// spacing; elsewhere blanks follow the usual Rust layout.
#pragma once

#include <string>

#include "syntax/token.hpp"

namespace norvane::tools {

std::string to_string(syntax::TokenRange tokens);
inline std::string to_string(const syntax::TokenStream& s) {
  return to_string(syntax::range_of(s));
}

}  // namespace norvane::tools
