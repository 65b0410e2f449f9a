// Helper attributes: finding `#[name(...)]` among an element's attributes and
// reading each argument list into a record.
//
// A record kind `R` is default-constructible with every entry absent and
// lists its keys once, in the order they are tried and merged:
//   syntax::Array<Key, N> keys();  // each key with the slot of this record that keeps it
// From that list alone `parse_attrs` reads every attribute: its entries in
// any order, separated by commas or by nothing, each read by its kind; what
// fits no key fails with "expected «a», «b» or «c»", the keys in their
// order. A key set twice is refused where it is set (`Key` tells when), so
// no record merges or checks its entries itself.
//
// Everything but the two lines that take a record's keys is compiled once,
// whatever the record: keywords are values, and a key points at its slot
// through its kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/optional.hpp"
#include "syntax/parse.hpp"
#include "syntax/str.hpp"

namespace norvane::attr_parsing {

using syntax::Error;
using syntax::Result;

// A custom keyword: an identifier with exactly this text. Keywords are
// ordinary identifiers everywhere else; nothing is reserved.
struct Keyword {
  syntax::Str text;     // `via`
  syntax::Str display;  // "`via`": what messages show (static storage)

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

// A flag entry: where its keyword was written.
using Flag = syntax::Optional<syntax::SpanId>;

// A check of a path entry's value, made as soon as it is read, before
// anything else is checked.
using PathCheck = Result<void> (*)(const syntax::Path& value);

// One key of a record: what starts its entry, how its value is read, and the
// slot of the record that keeps it. Made by the functions below.
struct Key {
  enum class Kind : std::uint8_t {
    Flag,     // the keyword alone: `skip`
    Literal,  // a string literal, kept as written
    Path,     // the keyword and a path in parentheses: `via(path)`
    Type,     // the keyword and a type in parentheses: `state(type)`
  };
  Kind kind;
  // What starts the entry. A literal has no keyword; its display is what the
  // lookahead says it looked for.
  Keyword keyword;
  // What "... specified more than once" calls the key.
  syntax::Str name;
  void* slot;
  PathCheck check = nullptr;
};

// A flag. Repeated in one attribute it stands once, at its last keyword.
Key flag(const Keyword& keyword, Flag& slot);
// A string literal, called `name` when it is given twice. Repeated in one
// attribute, the last one stands.
Key literal(syntax::Str name, syntax::Optional<syntax::Token>& slot);
// `keyword(value)`, the value checked by `check` when one is given; repeated
// in one attribute, it is refused at its second keyword once its value has
// been read.
Key keyed(const Keyword& keyword, Entry<syntax::Path>& slot, PathCheck check = nullptr);
Key keyed(const Keyword& keyword, Entry<syntax::Type>& slot);

// Reads every attribute named `name` among `attrs`, in source order, into the
// slots of `record` (the record's keys); `scratch` holds the keys of a
// second record of the same kind, where each attribute is read before its
// entries join the first. A key that two attributes give is refused at the
// later attribute's keyword, the keys taken in the record's order. The first
// failure wins and the attributes after it are not read.
[[nodiscard]] Result<void> read_attrs(syntax::Str name, syntax::Seq<syntax::Attribute> attrs,
                                      const Key* record, const Key* scratch, std::size_t count);

// The record of every attribute named `name` among `attrs`.
template <class R>
Result<R> parse_attrs(syntax::Str name, syntax::Seq<syntax::Attribute> attrs) {
  R record{};
  R scratch{};
  const auto keys = record.keys();
  const auto scratch_keys = scratch.keys();
  if (auto r = read_attrs(name, attrs, keys.data(), scratch_keys.data(), keys.size()); !r) {
    return syntax::fail(std::move(r.error()));
  }
  return record;
}

// The value of a keyed entry.
template <class V>
syntax::Optional<V> second(Entry<V> entry) {
  if (!entry) return syntax::kNone;
  return std::move(entry->value);
}

}  // namespace norvane::attr_parsing
