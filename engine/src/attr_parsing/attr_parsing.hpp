// Helper attributes: finding `#[name(...)]` among an element's attributes,
// reading each argument list into a record and merging the records.
//
// A record kind `R` offers
//   static Result<R> parse(AttrInput& in);       // one attribute's argument list
//   static Result<R> combine(R merged, R next);  // the merge of two attributes
// and is default-constructible with every entry absent.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane::attr_parsing {

using syntax::Error;
using syntax::Result;

// The argument list of one attribute being read. Besides the parser it
// remembers the first token left over inside a `key(...)` entry, which is
// reported only once the whole list has been read.
struct AttrInput {
  syntax::Parser parser;
  const syntax::Token* leftover = nullptr;
};

namespace detail {
// "`text`", with static storage so that a lookahead can keep a view of it.
template <syntax::FixedString Text>
struct Backticked {
  static constexpr std::size_t kSize = Text.view().size() + 2;
  static constexpr std::array<char, kSize> kChars = [] {
    std::array<char, kSize> a{};
    a[0] = '`';
    for (std::size_t i = 0; i < Text.view().size(); ++i) a[i + 1] = Text.chars[i];
    a[kSize - 1] = '`';
    return a;
  }();
  static constexpr std::string_view view() { return {kChars.data(), kSize}; }
};
}  // namespace detail

// A custom keyword: an identifier with exactly this text, remembered with
// the span it was written at. Keywords are ordinary identifiers everywhere
// else; nothing is reserved.
template <syntax::FixedString Text>
struct Keyword {
  syntax::SpanId span = syntax::kCallSite;

  static constexpr std::string_view text() { return Text.view(); }
  // "`skip`": what lookahead messages show.
  static constexpr std::string_view display() { return detail::Backticked<Text>::view(); }

  static bool peek(const syntax::Parser& p) { return p.peek_ident(text()); }
  static bool peek(syntax::Lookahead& la) { return la.peek_ident(text(), display()); }
  static Result<Keyword> parse(syntax::Parser& p) {
    if (!peek(p))
      return syntax::fail(p.error(syntax::message<syntax::Diag::ExpectedOne>(display())));
    const syntax::Token* t = p.peek();
    p.advance();
    return Keyword{t->span};
  }
};

// Defines a keyword type `name` in the current namespace; two keywords of the
// same text in two namespaces are two types.
#define NVM_CUSTOM_KEYWORD(name)                                                 \
  struct name : ::norvane::attr_parsing::Keyword<#name> {                        \
    static ::norvane::syntax::Result<name> parse(::norvane::syntax::Parser& p) { \
      auto k = Keyword::parse(p);                                                \
      if (!k) return ::norvane::syntax::fail(std::move(k.error()));              \
      return name{*k};                                                           \
    }                                                                            \
  }

template <class R>
concept AttrRecord = std::default_initializable<R> && requires(AttrInput& in, R a, R b) {
  { R::parse(in) } -> std::same_as<Result<R>>;
  { R::combine(std::move(a), std::move(b)) } -> std::same_as<Result<R>>;
};

// A keyed entry: the keyword that introduced it and its value.
template <class K, class V>
using Entry = std::optional<std::pair<K, V>>;

// Reads the argument list of one attribute that takes part.
template <AttrRecord R>
Result<R> parse_attr_args(std::string_view name, const syntax::Attribute& attr) {
  using syntax::Attribute;
  switch (attr.meta) {
    case Attribute::Meta::Path:
      return syntax::fail(Error::at(attr.path.first_span(),
                                    syntax::message<syntax::Diag::ExpectedAttributeList>(name)));
    case Attribute::Meta::NameValue:
      return syntax::fail(Error::at(
          attr.args->span, syntax::message<syntax::Diag::ExpectedAttributeParentheses>(name)));
    case Attribute::Meta::List:
      break;
  }
  const syntax::Token* close = attr.args + attr.args->link;
  AttrInput in{syntax::Parser(attr.value, close->span)};
  Result<R> record = R::parse(in);
  if (!record) return record;
  if (in.leftover != nullptr) {
    return syntax::fail(
        Error::at(in.leftover->span, syntax::message<syntax::Diag::ExpectedCloseParen>()));
  }
  if (auto eof = in.parser.expect_eof(); !eof) return syntax::fail(std::move(eof.error()));
  return record;
}

// All attributes of one name, in source order, read and merged; the first
// failure wins and the attributes after it are not read.
template <AttrRecord R>
Result<R> parse_attrs(std::string_view name, const std::vector<syntax::Attribute>& attrs) {
  R merged{};
  for (const syntax::Attribute& attr : attrs) {
    if (!attr.path_is_ident(name)) continue;
    Result<R> next = parse_attr_args<R>(name, attr);
    if (!next) return next;
    Result<R> combined = R::combine(std::move(merged), std::move(*next));
    if (!combined) return combined;
    merged = std::move(*combined);
  }
  return merged;
}

template <class K>
Error specified_more_than_once(const K& keyword) {
  return Error::at(keyword.span,
                   syntax::message<syntax::Diag::SpecifiedMoreThanOnce>(K::display()));
}

// Merges an incoming keyed entry into a slot.
template <class K, class V>
Result<void> combine_attribute(Entry<K, V>& slot, Entry<K, V> incoming) {
  if (!incoming) return {};
  if (slot) return syntax::fail(specified_more_than_once(incoming->first));
  slot = std::move(incoming);
  return {};
}

// Merges an incoming flag into a slot.
template <class K>
Result<void> combine_unary_attribute(std::optional<K>& slot, std::optional<K> incoming) {
  if (!incoming) return {};
  if (slot) return syntax::fail(specified_more_than_once(*incoming));
  slot = incoming;
  return {};
}

// How a keyed entry's value is read from inside its parentheses.
template <class V>
Result<V> parse_value(syntax::Parser& p);
template <>
inline Result<syntax::Path> parse_value<syntax::Path>(syntax::Parser& p) {
  return p.parse_path();
}
template <>
inline Result<syntax::Type> parse_value<syntax::Type>(syntax::Parser& p) {
  return p.parse_type();
}

// A value every entry of its kind accepts.
struct AnyValue {
  template <class V>
  Result<void> operator()(const V& /*value*/) const {
    return {};
  }
};

// Reads one `keyword(value)` entry into `slot`; the parser stands at the
// keyword. `check` sees the value as soon as it is read, before anything
// else is checked.
template <class K, class V, class Check = AnyValue>
Result<void> parse_parenthesized_attribute(AttrInput& in, Entry<K, V>& slot, Check check = {}) {
  Result<K> keyword = K::parse(in.parser);
  if (!keyword) return syntax::fail(std::move(keyword.error()));
  Result<syntax::Parser> content = in.parser.parse_group(syntax::Delimiter::Paren);
  if (!content) return syntax::fail(std::move(content.error()));
  Result<V> value = parse_value<V>(*content);
  if (!value) return syntax::fail(std::move(value.error()));
  if (Result<void> accepted = check(*value); !accepted) {
    return syntax::fail(std::move(accepted.error()));
  }
  if (!content->eof() && in.leftover == nullptr) in.leftover = content->peek();
  if (slot) return syntax::fail(specified_more_than_once(*keyword));
  slot.emplace(std::move(*keyword), std::move(*value));
  return {};
}

// The value of a keyed entry.
template <class K, class V>
std::optional<V> second(Entry<K, V> entry) {
  if (!entry) return std::nullopt;
  return std::move(entry->second);
}

// After an entry: one comma, if there is one.
inline void skip_comma(syntax::Parser& p) {
  if (p.peek_punct(',')) p.advance();
}

}  // namespace norvane::attr_parsing
