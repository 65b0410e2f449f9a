// The path template: the literal's value split into text and captures, and
// that value written back as a format string.
#include "typed_path/input.hpp"

#include <cstddef>
#include <utility>

#include "syntax/lexicon.hpp"
#include "syntax/literal.hpp"
#include "syntax/str.hpp"

namespace norvane::typed_path {

syntax::Result<PathTemplate> parse_path(const syntax::Token& path) {
  syntax::Result<syntax::Text> value = syntax::string_literal_value(path);
  if (!value) return syntax::fail(std::move(value.error()));
  PathTemplate tmpl{.value = std::move(*value), .segments = {}, .captures = 0};
  syntax::List<Segment>& segments = tmpl.segments;
  const syntax::Str text = tmpl.value;
  for (std::size_t begin = 0;;) {
    std::size_t end = text.find('/', begin);
    if (end == syntax::Str::npos) end = text.size();
    const syntax::Str piece = text.substr(begin, end - begin);
    if (piece.starts_with(':') || piece.starts_with('*')) {
      segments.push_back({.kind = Segment::Kind::Capture,
                          .text = syntax::Text(piece.substr(1)),
                          .span = path.span,
                          .wildcard = piece.starts_with('*')});
      ++tmpl.captures;
    } else {
      segments.push_back(
          {.kind = Segment::Kind::Text, .text = syntax::Text(piece), .span = path.span});
    }
    if (end == text.size()) break;
    begin = end + 1;
  }
  return tmpl;
}

void append_format_segment(syntax::Text& out, const Segment& s) {
  if (s.kind == Segment::Kind::Capture) {
    // The format string names the argument without `r#`: rustc refuses
    // raw names there, and matches `{type}` with the argument `r#type`.
    syntax::Str name = s.text;
    if (name.starts_with(syntax::kRawPrefix)) name.remove_prefix(syntax::kRawPrefix.size());
    out += '{';
    out += name;
    out += '}';
    return;
  }
  for (const char c : s.text) {
    out += c;
    if (c == '{' || c == '}') out += c;
  }
}

syntax::Text format_str_from_path(const syntax::List<Segment>& segments) {
  syntax::Text out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) out += '/';
    append_format_segment(out, segments[i]);
  }
  return out;
}

Input read_input(const syntax::Item& item) {
  return {.attrs = attr_parsing::parse_attrs<Attrs>(kAttribute, item.attrs)};
}

}  // namespace norvane::typed_path
