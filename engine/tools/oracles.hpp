// Checks of a derive's answer that do not trust the parser: the fuzz targets
// and the real-world corpus check hold the engine to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/ast.hpp"
#include "syntax/token.hpp"

namespace norvane::tools {

// An error of the shape the parser reports ("expected ...", "unexpected ...",
// a nesting limit), as opposed to a derive's verdict on what it was given.
bool looks_like_syntax_error(std::string_view message);

// The referenced type of a reference type (`&'a mut T` gives `T`), read again
// from its tokens.
std::optional<syntax::Type> reference_inner(const syntax::Type& ty);

// A field of a struct as written, found by splitting its field list at its
// top-level commas rather than by parsing it.
struct WrittenField {
  syntax::TokenRange type;
  bool has_from_ref_attr = false;
};

// The fields of a struct item without generic parameters (outer attributes,
// visibility, `struct`, a name, then `{...}`, `(...);` or `;`); nullopt for
// anything else.
std::optional<std::vector<WrittenField>> written_fields(syntax::TokenRange item);

// `#[derive(FromRef)]`'s answer for such a struct: one implementation per
// field, in order, for the field's type token for token with the same spans;
// a field with a `from_ref` attribute may instead have none or one rendered
// error. A description of the first disagreement, or nullopt.
std::optional<std::string> check_from_ref_types(const std::vector<WrittenField>& fields,
                                                const syntax::TokenStream& output);

// A literal of `output` that holds a character which changes the direction of
// text (U+202A to U+202E, U+2066 to U+2069) as it is, rather than escaped,
// and is not a literal of `input` handed back unchanged (same text, same
// span): rustc refuses those by default. Its text, or nullopt.
std::optional<std::string> raw_text_direction_literal(const syntax::TokenStream& input,
                                                      const syntax::TokenStream& output);

// An identifier of `#[derive(TypedPath)]`'s answer at the span of a literal of
// `input` (a capture, named out of the path's text) that is a word only some
// editions reserve (`async`, `await`, `dyn`, `try`, `gen`) written bare, which
// those editions cannot read. Its text, or nullopt.
std::optional<std::string> bare_reserved_capture(const syntax::TokenStream& input,
                                                 const syntax::TokenStream& output);

}  // namespace norvane::tools
