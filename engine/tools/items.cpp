#include "tools/items.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

#include "derives.hpp"

namespace norvane::tools {
namespace {

using syntax::Delimiter;
using syntax::Token;
using syntax::TokenKind;

const Token* close_of(const Token* open) { return open + open->link; }

// The derive written `name`.
std::optional<Derive> find_derive(syntax::Str name) {
  for (const norvane::DeriveEntry& row : kDerives) {
    if (row.name == name) return row.derive;
  }
  return std::nullopt;
}

// `#[...]` at `t`.
bool is_attribute(const Token* t, const Token* end) {
  return t->is_punct('#') && t + 1 < end && t[1].is_open(Delimiter::Bracket);
}

// `#[derive(...)]` at `t`: appends the derives of ours that it names.
bool read_derive_attr(const Token* t, const Token* end, std::vector<DeriveRequest>& out) {
  std::vector<DeriveEntry> entries;
  if (!derive_entries(t, end, entries)) return false;
  for (const DeriveEntry& entry : entries) {
    if (entry.derive) out.push_back({*entry.derive, entry.name->span});
  }
  return true;
}

bool is_arrow_end(const Token* t, const Token* begin) {
  // `->` and `=>`: the `>` closes no angle bracket
  return t > begin && (t[-1].is_punct('-') || t[-1].is_punct('=')) &&
         t[-1].spacing == syntax::Spacing::Joint;
}

// The end of the struct, enum or union whose keyword is at `kw`, or null.
const Token* item_end(const Token* kw, const Token* end) {
  const bool is_struct = kw->is_ident("struct");
  int angle = 0;
  for (const Token* t = kw + 1; t < end; ++t) {
    if (t->is_punct('<')) {
      ++angle;
    } else if (t->is_punct('>') && !is_arrow_end(t, kw)) {
      --angle;
    } else if (t->kind == TokenKind::Open) {
      if (angle <= 0 && t->delim == Delimiter::Brace) return close_of(t) + 1;
      t = close_of(t);
    } else if (angle <= 0 && is_struct && t->is_punct(';')) {
      return t + 1;
    }
  }
  return nullptr;
}

// The keyword of a struct, enum or union at `t`: `union` only before a name.
bool is_item_keyword(const Token* t, const Token* end) {
  if (t->is_ident("struct") || t->is_ident("enum")) return true;
  return t->is_ident("union") && t + 1 < end && t[1].kind == TokenKind::Ident;
}

// Where the item whose keyword is at `kw` starts: before its visibility and
// outer attributes. Walks back from the keyword over whole token trees.
const Token* item_start(const Token* kw, const Token* begin) {
  const Token* s = kw;
  if (s > begin && s[-1].kind == TokenKind::Close && s[-1].delim == Delimiter::Paren &&
      s - 1 - s[-1].link > begin && (s - 1 - s[-1].link)[-1].is_ident("pub")) {
    s = s - 1 - s[-1].link - 1;  // pub(...)
  } else if (s > begin && s[-1].is_ident("pub")) {
    --s;
  }
  while (s > begin && s[-1].kind == TokenKind::Close && s[-1].delim == Delimiter::Bracket) {
    const Token* open = s - 1 - s[-1].link;
    if (open == begin || !open[-1].is_punct('#')) break;
    s = open - 1;
  }
  return s;
}

}  // namespace

bool derive_entries(const Token* attr, const Token* end, std::vector<DeriveEntry>& out) {
  if (!is_attribute(attr, end)) return false;
  const Token* body = attr + 2;
  const Token* body_end = close_of(attr + 1);
  if (body == body_end || !body->is_ident("derive") || body + 1 >= body_end ||
      !body[1].is_open(Delimiter::Paren)) {
    return false;
  }
  // The list holds paths separated by commas; the last segment names the derive.
  const Token* list_end = close_of(body + 1);
  DeriveEntry entry;
  for (const Token* p = body + 2; p <= list_end; ++p) {
    if (p == list_end || p->is_punct(',')) {
      if (entry.name != nullptr) {
        entry.end = p;
        entry.derive = find_derive(entry.name->str());
        out.push_back(entry);
      }
      entry = DeriveEntry{};
      continue;
    }
    if (entry.first == nullptr) entry.first = p;
    if (p->kind == TokenKind::Ident) {
      entry.name = p;
    } else if (p->kind == TokenKind::Open) {
      p = close_of(p);
    }
  }
  return true;
}

std::vector<FoundItem> find_items(const syntax::TokenStream& tokens, MacroBodies bodies) {
  std::vector<FoundItem> found;
  const Token* begin = tokens.data();
  const Token* end = begin + tokens.size();
  for (const Token* t = begin; t < end; ++t) {
    // `name! (...)`, `name! [...]`, `name! {...}` and `macro_rules! name {...}`.
    if (bodies == MacroBodies::Skip && t->is_punct('!') && t > begin &&
        t[-1].kind == TokenKind::Ident && t + 1 < end) {
      const Token* body = t + 1;
      if (body->kind == TokenKind::Ident && body + 1 < end) ++body;
      if (body->kind == TokenKind::Open) t = close_of(body);
      continue;
    }
    if (t->kind != TokenKind::Ident || !is_item_keyword(t, end)) continue;
    const Token* stop = item_end(t, end);
    if (stop == nullptr) continue;
    FoundItem item;
    const Token* start = item_start(t, begin);
    for (const Token* a = start; a < t;) {
      const Token* next = is_attribute(a, end) ? close_of(a + 1) + 1 : t;
      if (!read_derive_attr(a, end, item.derives)) syntax::append(item.input, {a, next});
      a = next;
    }
    syntax::append(item.input, {t, stop});
    item.first = static_cast<std::size_t>(start - begin);
    item.keyword = static_cast<std::size_t>(t - begin);
    item.end = static_cast<std::size_t>(stop - begin);
    found.push_back(std::move(item));
    t = stop - 1;
  }
  return found;
}

}  // namespace norvane::tools
