// Helper attributes: finding `#[name(...)]` among an element's attributes,
// reading each argument list into a record and merging the records.
//
// A record kind `R` is default-constructible with every entry absent and
// offers
//   static Result<void> parse(AttrInput& in, R& out);  // one attribute's argument list
//   static Result<void> combine(R& merged, R next);    // merges the next attribute's record
//
// Everything but the loop over the attributes is compiled once, whatever the
// record: the keywords are values and the entries' readers are functions.
#pragma once

#include <string_view>
#include <utility>

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/optional.hpp"
#include "syntax/parse.hpp"

namespace norvane::attr_parsing {

using syntax::Error;
using syntax::Result;

// The argument list of one attribute being read. Besides the parser it
// remembers the first token left over inside a `key(...)` entry, which is
// reported only once the whole list has been read, and holds the attribute's
// arena, where the paths read from it are built.
struct AttrInput {
  syntax::Parser parser;
  syntax::NodeArena* arena = nullptr;
  const syntax::Token* leftover = nullptr;
};

// A custom keyword: an identifier with exactly this text. Keywords are
// ordinary identifiers everywhere else; nothing is reserved.
struct Keyword {
  std::string_view text;     // `via`
  std::string_view display;  // "`via`": what messages show (static storage)

  [[nodiscard]] bool peek(const syntax::Parser& p) const { return p.peek_ident(text); }
  bool peek(syntax::Lookahead& la) const { return la.peek_ident(text, display); }
  // Consumes the keyword; "expected `via`" where the next token is not it.
  [[nodiscard]] Result<const syntax::Token*> parse(syntax::Parser& p) const;
};

// Defines the keyword `name` in the current namespace.
#define NVM_CUSTOM_KEYWORD(name) \
  inline constexpr ::norvane::attr_parsing::Keyword name { #name, "`" #name "`" }

// A keyed entry: where its keyword was written and its value.
template <class V>
struct Keyed {
  syntax::SpanId span = syntax::kCallSite;
  V value;
};
template <class V>
using Entry = syntax::Optional<Keyed<V>>;

// Reads the argument list of one attribute that takes part into `record`
// through `read`, then checks that nothing is left over.
using ReadRecord = Result<void> (*)(AttrInput& in, void* record);
[[nodiscard]] Result<void> parse_attr_args(std::string_view name, const syntax::Attribute& attr,
                                           ReadRecord read, void* record);

// All attributes of one name, in source order, read and merged; the first
// failure wins and the attributes after it are not read.
template <class R>
Result<R> parse_attrs(std::string_view name, syntax::Seq<syntax::Attribute> attrs) {
  constexpr ReadRecord read = [](AttrInput& in, void* record) {
    return R::parse(in, *static_cast<R*>(record));
  };
  R merged{};
  for (const syntax::Attribute& attr : attrs) {
    if (!attr.path_is_ident(name)) continue;
    R next{};
    if (auto r = parse_attr_args(name, attr, read, &next); !r) {
      return syntax::fail(std::move(r.error()));
    }
    if (auto r = R::combine(merged, std::move(next)); !r) return syntax::fail(std::move(r.error()));
  }
  return merged;
}

// "`via` specified more than once", at the repeated keyword.
[[nodiscard]] Error specified_more_than_once(const Keyword& keyword, syntax::SpanId at);

// Merges an incoming keyed entry into a slot.
template <class V>
Result<void> combine_attribute(const Keyword& keyword, Entry<V>& slot, Entry<V> incoming) {
  if (!incoming) return {};
  if (slot) return syntax::fail(specified_more_than_once(keyword, incoming->span));
  slot = std::move(incoming);
  return {};
}

// Merges an incoming flag, the span of its keyword, into a slot.
[[nodiscard]] Result<void> combine_unary_attribute(const Keyword& keyword,
                                                   syntax::Optional<syntax::SpanId>& slot,
                                                   syntax::Optional<syntax::SpanId> incoming);

// A check of a path entry's value, made as soon as it is read, before
// anything else is checked.
using PathCheck = Result<void> (*)(const syntax::Path& value);

// Reads one `keyword(value)` entry into `slot`; the parser stands at the
// keyword.
[[nodiscard]] Result<void> parse_parenthesized_attribute(AttrInput& in, const Keyword& keyword,
                                                         Entry<syntax::Path>& slot,
                                                         PathCheck check = nullptr);
[[nodiscard]] Result<void> parse_parenthesized_attribute(AttrInput& in, const Keyword& keyword,
                                                         Entry<syntax::Type>& slot);

// The value of a keyed entry.
template <class V>
syntax::Optional<V> second(Entry<V> entry) {
  if (!entry) return syntax::kNone;
  return std::move(entry->value);
}

// After an entry: one comma, if there is one.
inline void skip_comma(syntax::Parser& p) {
  if (p.peek_punct(',')) p.advance();
}

}  // namespace norvane::attr_parsing
