/*
 * Reads the arguments of an attribute written `name(...)` into slots that take one value each.
 * parse_attr_args rejects the other forms, then hands the caller's read function an AttrInput over
 * the tokens between the parentheses. That function can read each `keyword(value)` entry through
 * parse_parenthesized_attribute. Tokens left behind a value are only noted in the shared AttrInput
 * and reported once the read function has succeeded, so its own errors come first.
 */
#include "attr_parsing/attr_parsing.hpp"

namespace norvane::attr_parsing {

// Consumes nothing on a mismatch. On success it returns the keyword's token, whose span later
// locates a repetition.
Result<const syntax::Token*> Keyword::parse(syntax::Parser& p) const {
  if (!peek(p)) return syntax::fail(p.error(syntax::message(syntax::Diag::ExpectedOne, display)));
  const syntax::Token* t = p.peek();
  p.advance();
  return t;
}

Result<void> parse_attr_args(std::string_view name, const syntax::Attribute& attr, ReadRecord read,
                             void* record) {
  using syntax::Attribute;
  switch (attr.meta) {
    case Attribute::Meta::Path:
      return syntax::fail(Error::at(attr.path.first_span(),
                                    syntax::message(syntax::Diag::ExpectedAttributeList, name)));
    case Attribute::Meta::NameValue:
      return syntax::fail(Error::at(
          attr.args->span, syntax::message(syntax::Diag::ExpectedAttributeParentheses, name)));
    case Attribute::Meta::List:
      break;
  }
  // args is the opening parenthesis and its link the distance to the closing one: 4 in `(a, b)`.
  const syntax::Token* close = attr.args + attr.args->link;
  AttrInput in{syntax::Parser(attr.value, close->span), attr.arena};
  if (Result<void> r = read(in, record); !r) return r;
  if (in.leftover != nullptr) {
    return syntax::fail(
        Error::at(in.leftover->span, syntax::message(syntax::Diag::ExpectedCloseParen)));
  }
  return in.parser.expect_eof();
}

Error specified_more_than_once(const Keyword& keyword, syntax::SpanId at) {
  return Error::at(at, syntax::message(syntax::Diag::SpecifiedMoreThanOnce, keyword.display));
}

// An absent incoming value leaves the slot alone. A second one is an error at its own span, and
// the slot keeps the first.
Result<void> combine_unary_attribute(const Keyword& keyword, syntax::Optional<syntax::SpanId>& slot,
                                     syntax::Optional<syntax::SpanId> incoming) {
  if (!incoming) return {};
  if (slot) return syntax::fail(specified_more_than_once(keyword, *incoming));
  slot = incoming;
  return {};
}

namespace {

// The one reader of keyed entries, for the two kinds of value: the keyword,
// the parentheses, the value and its check, then what is left over and the
// repetition.
template <class V>
Result<void> parse_entry(AttrInput& in, const Keyword& keyword, Entry<V>& slot,
                         Result<V> (*read_value)(AttrInput& in, syntax::Parser& content),
                         Result<void> (*check)(const V&)) {
  Result<const syntax::Token*> at = keyword.parse(in.parser);
  if (!at) return syntax::fail(std::move(at.error()));
  Result<syntax::Parser> content = in.parser.parse_group(syntax::Delimiter::Paren);
  if (!content) return syntax::fail(std::move(content.error()));
  Result<V> value = read_value(in, *content);
  if (!value) return syntax::fail(std::move(value.error()));
  if (check != nullptr) {
    if (Result<void> accepted = check(*value); !accepted) return accepted;
  }
  // Only the first leftover is kept: `via(A b), state(C d)` reports `b`.
  if (!content->eof() && in.leftover == nullptr) in.leftover = content->peek();
  // Tested after the value is read and checked, so a repeated entry with a malformed value reports
  // the value, not the repetition.
  if (slot) return syntax::fail(specified_more_than_once(keyword, (*at)->span));
  slot.emplace(Keyed<V>{(*at)->span, std::move(*value)});
  return {};
}

}  // namespace

Result<void> parse_parenthesized_attribute(AttrInput& in, const Keyword& keyword,
                                           Entry<syntax::Path>& slot, PathCheck check) {
  constexpr auto read = [](AttrInput& in, syntax::Parser& content) {
    return content.parse_path(*in.arena);
  };
  return parse_entry<syntax::Path>(in, keyword, slot, read, check);
}

Result<void> parse_parenthesized_attribute(AttrInput& in, const Keyword& keyword,
                                           Entry<syntax::Type>& slot) {
  constexpr auto read = [](AttrInput&, syntax::Parser& content) { return content.parse_type(); };
  return parse_entry<syntax::Type>(in, keyword, slot, read, nullptr);
}

}  // namespace norvane::attr_parsing
