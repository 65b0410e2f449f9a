// The values of literal tokens.
#pragma once

#include <cstddef>

#include "syntax/error.hpp"
#include "syntax/str.hpp"
#include "syntax/text.hpp"
#include "syntax/token.hpp"

namespace norvane::syntax {

// Whether the token is a string literal, ordinary (`"..."`) or raw (`r#"..."#`),
// with no suffix. Byte strings and C strings are not.
bool is_string_literal(const Token& t);

// The text a string literal stands for: escapes resolved (`\n`, `\x41`,
// `\u{1F600}`, a backslash before a line break), a raw string taken as it
// is. Anything else fails with "expected string literal" at the token.
Result<Text> string_literal_value(const Token& t);

// The offset of the first byte of `s` that does not start a well-formed UTF-8
// sequence (overlong forms and surrogates included), or npos.
std::size_t find_invalid_utf8(Str s);

// Appends the UTF-8 encoding of a code point.
void append_utf8(Text& out, char32_t cp);

}  // namespace norvane::syntax
