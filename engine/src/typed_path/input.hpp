// The input of #[derive(TypedPath)], read once: the record of the struct's
// `typed_path` attributes, or the error they give, which waits for the
// check; and the model of the path template, which the check reads from the
// literal the record holds.
#pragma once

#include <cstdint>

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/list.hpp"
#include "syntax/optional.hpp"
#include "syntax/text.hpp"
#include "syntax/token.hpp"
#include "typed_path/attr.hpp"

namespace norvane::typed_path {

// One piece of the path between two `/`: fixed text, or a capture (`:name`,
// `*name`) that a field fills in. A capture is located at the path literal.
struct Segment {
  enum class Kind : std::uint8_t { Text, Capture };
  Kind kind = Kind::Text;
  syntax::Text text;  // Text: the characters as they are; Capture: the name
  syntax::SpanId span = syntax::kCallSite;
  bool wildcard = false;  // a `*name` capture, which takes the rest of the path

  friend bool operator==(const Segment&, const Segment&) = default;
};

// The path template, read once from the literal: its value, that value split
// at every `/` (of a path that starts with `/`, as the check requires, the
// first segment is the empty text before it), and how many of the segments
// are captures.
struct PathTemplate {
  syntax::Text value;
  syntax::List<Segment> segments;
  std::uint64_t captures = 0;
};

// The template of a path literal; fails where the literal's value cannot be
// read.
syntax::Result<PathTemplate> parse_path(const syntax::Token& path);

// The path again with every capture as a named argument `{name}` (without
// the `r#` of a raw name) and the braces of the text doubled, so that the
// text renders as it is written.
syntax::Text format_str_from_path(const syntax::List<Segment>& segments);
// Appends what one segment writes into the format string (no `/`).
void append_format_segment(syntax::Text& out, const Segment& segment);

struct Input {
  syntax::Result<Attrs> attrs;
};

Input read_input(const syntax::Item& item);

}  // namespace norvane::typed_path
