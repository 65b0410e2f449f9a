#include "attr_parsing/attr_parsing.hpp"

#include "syntax/literal.hpp"

namespace norvane::attr_parsing {

using syntax::Optional;
using syntax::SpanId;
using syntax::Token;

Result<const Token*> Keyword::parse(syntax::Parser& p) const {
  if (!peek(p)) return syntax::fail(p.error(syntax::message(syntax::Diag::ExpectedOne, display)));
  const Token* t = p.peek();
  p.advance();
  return t;
}

Key flag(const Keyword& keyword, Flag& slot) {
  return {.kind = Key::Kind::Flag, .keyword = keyword, .name = keyword.display, .slot = &slot};
}

Key literal(syntax::Str name, Optional<Token>& slot) {
  return {.kind = Key::Kind::Literal,
          .keyword = {.text = {}, .display = "string literal"},
          .name = name,
          .slot = &slot};
}

Key keyed(const Keyword& keyword, Entry<syntax::Path>& slot, PathCheck check) {
  return {.kind = Key::Kind::Path,
          .keyword = keyword,
          .name = keyword.display,
          .slot = &slot,
          .check = check};
}

Key keyed(const Keyword& keyword, Entry<syntax::Type>& slot) {
  return {.kind = Key::Kind::Type, .keyword = keyword, .name = keyword.display, .slot = &slot};
}

namespace {

// The argument list of one attribute being read. Besides the parser it
// remembers the first token left over inside a `key(...)` entry, which is
// reported only once the whole list has been read, and holds the attribute's
// arena, where the paths read from it are built.
struct ArgumentList {
  syntax::Parser parser;
  syntax::NodeArena* arena = nullptr;
  const Token* leftover = nullptr;
};

// The slot of a key, of the type its kind tells.
#define NVM_SLOT(Type, key) (*static_cast<Type*>((key).slot))

bool filled(const Key& key) {
  switch (key.kind) {
    case Key::Kind::Flag:
      return NVM_SLOT(Flag, key).has_value();
    case Key::Kind::Literal:
      return NVM_SLOT(Optional<Token>, key).has_value();
    case Key::Kind::Path:
      return NVM_SLOT(Entry<syntax::Path>, key).has_value();
    case Key::Kind::Type:
      return NVM_SLOT(Entry<syntax::Type>, key).has_value();
  }
  return false;
}

SpanId span_of(const Key& key) {
  switch (key.kind) {
    case Key::Kind::Flag:
      return *NVM_SLOT(Flag, key);
    case Key::Kind::Literal:
      return NVM_SLOT(Optional<Token>, key)->span;
    case Key::Kind::Path:
      return NVM_SLOT(Entry<syntax::Path>, key)->span;
    case Key::Kind::Type:
      return NVM_SLOT(Entry<syntax::Type>, key)->span;
  }
  return syntax::kCallSite;
}

// Every slot's value copies as bytes, so one routine moves and clears them.
void copy(const Key& to, const Key& from) {
  switch (to.kind) {
    case Key::Kind::Flag:
      NVM_SLOT(Flag, to) = NVM_SLOT(Flag, from);
      return;
    case Key::Kind::Literal:
      NVM_SLOT(Optional<Token>, to) = NVM_SLOT(Optional<Token>, from);
      return;
    case Key::Kind::Path:
      NVM_SLOT(Entry<syntax::Path>, to) = NVM_SLOT(Entry<syntax::Path>, from);
      return;
    case Key::Kind::Type:
      NVM_SLOT(Entry<syntax::Type>, to) = NVM_SLOT(Entry<syntax::Type>, from);
      return;
  }
}

void clear(const Key& key) {
  switch (key.kind) {
    case Key::Kind::Flag:
      NVM_SLOT(Flag, key) = syntax::kNone;
      return;
    case Key::Kind::Literal:
      NVM_SLOT(Optional<Token>, key) = syntax::kNone;
      return;
    case Key::Kind::Path:
      NVM_SLOT(Entry<syntax::Path>, key) = syntax::kNone;
      return;
    case Key::Kind::Type:
      NVM_SLOT(Entry<syntax::Type>, key) = syntax::kNone;
      return;
  }
}

// Sets `to`'s slot from `from`'s, which holds an entry of the same key just
// read: the one place where a key given twice is found. A slot that is
// filled already fails with "`via` specified more than once" at the later
// entry, unless `again` lets the later one stand in place of the first.
Result<void> set(const Key& to, const Key& from, bool again) {
  if (!filled(from)) return {};
  if (filled(to) && !again) {
    return syntax::fail(
        Error::at(span_of(from), syntax::message(syntax::Diag::SpecifiedMoreThanOnce, to.name)));
  }
  copy(to, from);
  return {};
}

// One entry of the key standing at the parser, into the key's slot: read
// into a slot of its own, which `set` then puts in the key's.
Result<void> read_entry(ArgumentList& in, const Key& key) {
  Key read = key;
  Flag flag;
  Optional<Token> literal;
  Entry<syntax::Path> path;
  Entry<syntax::Type> type;
  switch (key.kind) {
    case Key::Kind::Flag: {
      Result<const Token*> at = key.keyword.parse(in.parser);
      if (!at) return syntax::fail(std::move(at.error()));
      flag = (*at)->span;
      read.slot = &flag;
      return set(key, read, true);
    }
    case Key::Kind::Literal:
      literal = *in.parser.peek();
      in.parser.advance();
      read.slot = &literal;
      return set(key, read, true);
    case Key::Kind::Path:
    case Key::Kind::Type:
      break;
  }
  // `keyword(value)`: the parentheses, the value and its check, then what is
  // left over in the parentheses.
  Result<const Token*> at = key.keyword.parse(in.parser);
  if (!at) return syntax::fail(std::move(at.error()));
  Result<syntax::Parser> content = in.parser.parse_group(syntax::Delimiter::Paren);
  if (!content) return syntax::fail(std::move(content.error()));
  if (key.kind == Key::Kind::Path) {
    Result<syntax::Path> value = content->parse_path(*in.arena);
    if (!value) return syntax::fail(std::move(value.error()));
    if (key.check != nullptr) {
      if (Result<void> accepted = key.check(*value); !accepted) return accepted;
    }
    path.emplace(Keyed<syntax::Path>{(*at)->span, *value});
    read.slot = &path;
  } else {
    Result<syntax::Type> value = content->parse_type();
    if (!value) return syntax::fail(std::move(value.error()));
    type.emplace(Keyed<syntax::Type>{(*at)->span, *value});
    read.slot = &type;
  }
  if (!content->eof() && in.leftover == nullptr) in.leftover = content->peek();
  return set(key, read, false);
}

// The argument list of one attribute that takes part, into the keys' slots:
// entries in any order, each followed by at most one comma; then what is
// left over.
Result<void> read_arguments(syntax::Str name, const syntax::Attribute& attr, const Key* keys,
                            std::size_t count) {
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
  const Token* close = attr.args + attr.args->link;
  ArgumentList in{syntax::Parser(attr.value, close->span), attr.arena};
  while (!in.parser.eof()) {
    syntax::Lookahead la(in.parser);
    const Key* key = keys;
    while (key != keys + count &&
           !(key->kind == Key::Kind::Literal ? la.peek_string_literal() : key->keyword.peek(la))) {
      ++key;
    }
    if (key == keys + count) return syntax::fail(la.error());
    if (Result<void> r = read_entry(in, *key); !r) return r;
    if (in.parser.peek_punct(',')) in.parser.advance();
  }
  if (in.leftover != nullptr) {
    return syntax::fail(
        Error::at(in.leftover->span, syntax::message(syntax::Diag::ExpectedCloseParen)));
  }
  return in.parser.expect_eof();
}

#undef NVM_SLOT

}  // namespace

Result<void> read_attrs(syntax::Str name, syntax::Seq<syntax::Attribute> attrs, const Key* record,
                        const Key* scratch, std::size_t count) {
  for (const syntax::Attribute& attr : attrs) {
    if (!attr.path_is_ident(name)) continue;
    for (std::size_t i = 0; i < count; ++i) clear(scratch[i]);
    if (Result<void> r = read_arguments(name, attr, scratch, count); !r) return r;
    for (std::size_t i = 0; i < count; ++i) {
      if (Result<void> r = set(record[i], scratch[i], false); !r) return r;
    }
  }
  return {};
}

}  // namespace norvane::attr_parsing
