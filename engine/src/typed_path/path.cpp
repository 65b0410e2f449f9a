// The path template: the literal's value split into text and captures, and
// what the generators make of it.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "syntax/build.hpp"
#include "syntax/lexicon.hpp"
#include "syntax/literal.hpp"
#include "typed_path/internals.hpp"

namespace norvane::typed_path {

using syntax::Diag;
using syntax::Error;
using syntax::Result;

namespace path_detail {

using syntax::kRawPrefix;

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The capture's identifier, or the reason its name cannot be one. A name
// that is a keyword only in some editions is written raw, which every
// edition reads as that name: the engine does not know the crate's edition.
// Characters past ASCII are the compiler's to judge: identifiers follow
// Unicode's tables, which the engine does not carry, so such a capture's
// identifier asks the compiler (`captures_from_path`), with this file's
// error for a name that is no identifier.
Result<syntax::Ident> capture_ident(const Segment& capture) {
  std::string_view name = capture.text;
  const bool raw = name.starts_with(kRawPrefix);
  if (raw) name.remove_prefix(kRawPrefix.size());
  const auto error = [&](syntax::Message message) {
    return syntax::fail(Error::at(capture.span, std::move(message)));
  };
  if (capture.text.empty()) return error(syntax::message(Diag::CaptureWithoutName));
  if (!syntax::may_be_identifier(name)) {
    return error(syntax::message(Diag::InvalidCaptureName, capture.text));
  }
  if (syntax::cannot_be_raw(name)) {
    return error(syntax::message(Diag::CaptureKeywordNeverRaw, name));
  }
  if (syntax::is_edition_keyword(name)) return syntax::Ident{name, true, capture.span};
  if (!raw && syntax::is_keyword(name)) {
    return error(syntax::message(Diag::CaptureKeyword, capture.text, capture.text));
  }
  return syntax::Ident{name, raw, capture.span};
}

}  // namespace path_detail

Result<PathTemplate> parse_path(const syntax::Token& path) {
  Result<std::string> value = syntax::string_literal_value(path);
  if (!value) return syntax::fail(std::move(value.error()));
  if (value->empty()) {
    return syntax::fail(Error::at(path.span, syntax::message(Diag::EmptyPath)));
  }
  if (!value->starts_with('/'))
    return syntax::fail(Error::at(path.span, syntax::message(Diag::PathWithoutSlash)));
  PathTemplate tmpl{.value = std::move(*value), .segments = {}, .captures = 0};
  std::vector<Segment>& segments = tmpl.segments;
  const std::string_view text = tmpl.value;
  for (std::size_t begin = 0;;) {
    std::size_t end = text.find('/', begin);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(begin, end - begin);
    if (piece.starts_with(':') || piece.starts_with('*')) {
      segments.push_back({.kind = Segment::Kind::Capture,
                          .text = std::string(piece.substr(1)),
                          .span = path.span,
                          .wildcard = piece.starts_with('*')});
      ++tmpl.captures;
    } else {
      segments.push_back(
          {.kind = Segment::Kind::Text, .text = std::string(piece), .span = path.span});
    }
    if (end == text.size()) break;
    begin = end + 1;
  }
  return tmpl;
}

Result<std::vector<syntax::TokenStream>> captures_from_path(const std::vector<Segment>& segments) {
  std::vector<syntax::TokenStream> captures;
  for (const Segment& s : segments) {
    if (s.kind != Segment::Kind::Capture) continue;
    Result<syntax::Ident> ident = path_detail::capture_ident(s);
    if (!ident) return syntax::fail(std::move(ident.error()));
    // At the call site: the field it binds is the input's, and the
    // generated locals (`f`) are not; the compiler reports no use of a
    // deprecated field there. A name that is a keyword in some edition is
    // raw, which the macro's edition reads as that name too.
    syntax::TokenStream capture = syntax::owned_ident(*ident);
    capture[0].resolution = syntax::Resolution::CallSite;
    if (!path_detail::is_ascii(ident->text)) {
      capture[0].asks = true;
      capture[0].refusal = Diag::InvalidCaptureName;
    }
    captures.push_back(std::move(capture));
  }
  return captures;
}

void append_format_segment(std::string& out, const Segment& s) {
  if (s.kind == Segment::Kind::Capture) {
    // The format string names the argument without `r#`: rustc refuses
    // raw names there, and matches `{type}` with the argument `r#type`.
    std::string_view name = s.text;
    if (name.starts_with(path_detail::kRawPrefix))
      name.remove_prefix(path_detail::kRawPrefix.size());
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

std::string format_str_from_path(const std::vector<Segment>& segments) {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) out += '/';
    append_format_segment(out, segments[i]);
  }
  return out;
}

std::string simple_pluralize(std::uint64_t count, std::string_view word) {
  std::string out = std::to_string(count);
  out += ' ';
  out += word;
  if (count != 1) out += 's';
  return out;
}

}  // namespace norvane::typed_path
