// The parts of #[derive(TypedPath)]: the attribute record, the path template
// and the three implementations per struct kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "attr_parsing/attr_parsing.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/optional.hpp"
#include "syntax/token.hpp"
#include "typed_path/typed_path.hpp"

namespace norvane::typed_path {

namespace kw {
NVM_CUSTOM_KEYWORD(rejection);
}  // namespace kw

// The `#[typed_path(...)]` attributes of the struct.
struct Attrs {
  syntax::Optional<syntax::Token> path;  // the string literal as written
  attr_parsing::Entry<syntax::Path> rejection;

  static syntax::Result<void> parse(attr_parsing::AttrInput& in, Attrs& out);
  static syntax::Result<void> combine(Attrs& merged, Attrs next);
};

// One piece of the path between two `/`: fixed text, or a capture (`:name`,
// `*name`) that a field fills in. A capture is located at the path literal.
struct Segment {
  enum class Kind : std::uint8_t { Text, Capture };
  Kind kind = Kind::Text;
  std::string text;  // Text: the characters as they are; Capture: the name
  syntax::SpanId span = syntax::kCallSite;
  bool wildcard = false;  // a `*name` capture, which takes the rest of the path

  friend bool operator==(const Segment&, const Segment&) = default;
};

// The path template, read once from the literal: its value, that value split
// at every `/` (the first segment is always the empty text before the
// leading `/`), and how many of the segments are captures.
struct PathTemplate {
  std::string value;
  std::vector<Segment> segments;
  std::uint64_t captures = 0;
};

syntax::Result<PathTemplate> parse_path(const syntax::Token& path);

// One identifier per capture, in template order, at the capture's span and
// resolving at the call site; a name written `r#name`, and a name that some
// edition reserves (`gen`, `async`, ...), is a raw identifier. A name that is not an identifier
// fails at the capture's span (the bridge has the compiler judge names that are not ASCII).
syntax::Result<std::vector<syntax::TokenStream>> captures_from_path(
    const std::vector<Segment>& segments);

// The path again with every capture as a named argument `{name}` (without
// the `r#` of a raw name) and the braces of the text doubled, so that the
// text renders as it is written.
std::string format_str_from_path(const std::vector<Segment>& segments);
// Appends what one segment writes into the format string (no `/`).
void append_format_segment(std::string& out, const Segment& segment);

// "1 capture", "0 captures", "2 captures".
std::string simple_pluralize(std::uint64_t count, std::string_view word);

syntax::Result<syntax::TokenStream> expand_named_fields(
    const syntax::Ident& name, const syntax::Token& path, const PathTemplate& tmpl,
    const syntax::Optional<syntax::Path>& rejection);
syntax::Result<syntax::TokenStream> expand_unnamed_fields(
    const syntax::Fields& fields, const syntax::Ident& name, const syntax::Token& path,
    const PathTemplate& tmpl, const syntax::Optional<syntax::Path>& rejection);
syntax::Result<syntax::TokenStream> expand_unit_fields(
    const syntax::Ident& name, const syntax::Token& path, const PathTemplate& tmpl,
    const syntax::Optional<syntax::Path>& rejection);

// The rejection of the framework's path extractor for the struct, under
// the state parameter `s`.
syntax::TokenStream path_rejection(const syntax::TokenStream& s);
// The extractor's `Rejection`: the custom one, else the path extractor's.
syntax::TokenStream rejection_assoc_type(const syntax::Optional<syntax::Path>& rejection,
                                         const syntax::TokenStream& s);
// With a custom rejection, the `.map_err(...)` that converts into it.
syntax::TokenStream map_err_rejection(const syntax::Optional<syntax::Path>& rejection,
                                      const syntax::TokenStream& s);

}  // namespace norvane::typed_path
