// Structure-aware inputs: a derive input as Rust text, then, after a NUL
// byte, edits to make on it, three bytes each (what, where, which). Every edit
// keeps valid input valid: it wraps a type, a path, an expression, a
// visibility or an attribute argument in an invisible group, as a declarative
// macro's fragment leaves it, or splices in a type, an attribute, a field, a
// variant, generics or a path template from the tables below. So an item that
// parsed must still parse after every edit, and a derive that reported no
// syntax error on it must report none after them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checks.hpp"
#include "syntax/parse.hpp"
#include "tools/lexer.hpp"
#include "tools/oracles.hpp"
#include "tools/print.hpp"
#include "tools/token_edit.hpp"

namespace {

using norvane::fuzz::broken;
using norvane::syntax::Attribute;
using norvane::syntax::Delimiter;
using norvane::syntax::Field;
using norvane::syntax::Fields;
using norvane::syntax::Item;
using norvane::syntax::Token;
using norvane::syntax::TokenKind;
using norvane::syntax::TokenRange;
using norvane::syntax::TokenStream;

// Valid in every field's type position.
constexpr std::string_view kTypes[] = {
    "u8",
    "::std::vec::Vec<u8>",
    "&'static str",
    "&'a mut [u8]",
    "*const ()",
    "(u8,)",
    "()",
    "[u8; 4]",
    "[u8; { N + 1 }]",
    "[(); <u8 as Tr>::N]",
    "unsafe extern \"C\" fn(a: u8, ...) -> u8",
    "for<'a> fn(&'a u8) -> &'a u8",
    "dyn Fn(u8) -> u8 + Send + 'static",
    "Box<dyn for<'a> Tr<'a, Output = u8> + Sync>",
    "impl Iterator<Item = u8>",
    "<T as Tr>::X",
    "<T>::X",
    "Option<Result<u8, Vec<(u8, &'static str)>>>",
    "m!(x)",
    "a::m![y]",
    "Self",
    "!",
    "HashMap<String, fn() -> u8>",
    "(@ u8 @)",
    "(@ (@ &'a T @) @)",
    "Vec<(@ u8 @)>",
    "Foo<3, { N }, -1, 'x', true>",
    "Foo<Item: Copy, Other = u8>",
    "a::b::<C>::D",
    "dyn ::a::Tr",
    "&(dyn Tr + Send)",
    "State<AppState>",
    "Option<Extract<u8>>",
    "Result<Extract<u8>, Rejected>",
    "(@ Option<(@ State<(@ S @)> @)> @)",
};

// Each entry must be one or more whole attributes, since the tokens go in front of the item as
// they stand. The `typed_path` entries also supply the literal that a later template edit looks
// for.
constexpr std::string_view kContainerAttrs[] = {
    "#[doc = \"x\"]",
    "#[doc = r#\"y\"#]",
    "#[allow(dead_code)]",
    "#[repr(C)]",
    "#[from_request(via(Extract))]",
    "#[from_request(rejection(Rejected))]",
    "#[from_request(state(AppState))]",
    "#[from_request(via(::norvane::extract::Extract), rejection(Rejected), state(AppState))]",
    "#[from_request(via(Extract<u8>))]",
    "#[typed_path(\"/users/:id\")]",
    "#[typed_path(\"/users/:id\", rejection(Rejected))]",
    "#[typed_path(\"/\")]",
    "#[cfg_attr(all(), allow(unused))]",
};

// Put in front of a field of the item itself or of any variant, named or not, so an entry must be
// valid in both kinds of list.
constexpr std::string_view kFieldAttrs[] = {
    "#[from_ref(skip)]",
    "#[from_request(via(Extract))]",
    "#[from_request(via(a::b::Extract))]",
    "#[doc = \"field\"]",
    "#[allow(unused)]",
};

// What follows a variant's name.
constexpr std::string_view kVariantShapes[] = {
    "",          "(u8)",
    "{ x: u8 }", "(#[from_ref(skip)] u8, (@ u8 @))",
    "= 3",       "{ #[from_request(via(Extract))] a: A }",
};

// Complete lists with their angle brackets: they go in right after the item's name, and only where
// the item has no list yet.
constexpr std::string_view kGenerics[] = {
    "<'a>",   "<T>", "<T: Clone + 'static, const N: usize = 3>", "<'a, T = u8>", "<S: Send + Sync>",
    "<T, U>",
};

// Each entry is a single literal token, quotes included, because `set_template` swaps exactly one
// token for it.
constexpr std::string_view kTemplates[] = {
    "\"/\"",
    "\"/users/:id\"",
    "\"/users/:id/posts/:post_id\"",
    "\"/files/*path\"",
    "\"/:a/:b\"",
    "\"\"",
    "\"no-leading-slash\"",
    "\"/{id}\"",
    "\"/a//b\"",
    "\"/ünï/:çödé\"",
    "\"/:\"",
    "r\"/raw/:x\"",
    "\"/:gen/:r#async/*try\"",
    "\"/a\\u{202E}b/:id\"",
};

// Both name tables are indexed by the one counter `names_`: a named field and then a variant get
// `n0` and `V1`. A ninth name starts over at index 0, so a run of twelve edits can repeat a name.
constexpr std::string_view kNames[] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"};
constexpr std::string_view kVariantNames[] = {"V0", "V1", "V2", "V3", "V4", "V5", "V6", "V7"};

// The tables lexed once; their tokens point into these sources.
struct Table {
  // One stream per text, in the order of the table.
  std::vector<TokenStream> entries;
};

Table lex_table(std::span<const std::string_view> texts) {
  // Static, because tokens hold bare pointers to their text: the sources have to outlive this call
  // and every stream that copies tokens from a table.
  static std::deque<std::unique_ptr<norvane::tools::LexedSource>> keep;
  Table t;
  for (const std::string_view text : texts) {
    keep.push_back(std::make_unique<norvane::tools::LexedSource>());
    if (!norvane::tools::lex(*keep.back(), std::string(text))) {
      // The texts are constants, so a failure here is a mistake in a table and never the fuzz
      // input's doing.
      broken(__FILE__, __LINE__, "a table entry does not lex");
    }
    // Turns `(@ ... @)` in an entry into an invisible group, as is done for the seed.
    t.entries.push_back(norvane::tools::with_invisible_groups(keep.back()->tokens));
  }
  return t;
}

// Lexes a table on first use and finds it again by the address of its array, not by its contents,
// so callers must pass the constant arrays themselves. The deque keeps earlier references valid
// when another table is added at its end.
const Table& table(std::span<const std::string_view> texts) {
  static std::deque<std::pair<const std::string_view*, Table>> tables;
  for (const auto& [key, t] : tables) {
    if (key == texts.data()) return t;
  }
  tables.emplace_back(texts.data(), lex_table(texts));
  return tables.back().second;
}

// The token borrows `text`, which must outlive the stream; the name tables do. Its span stays
// unset until `splice` numbers it.
Token ident(std::string_view text) {
  Token t;
  t.kind = TokenKind::Ident;
  t.text = text.data();
  t.len = static_cast<std::uint32_t>(text.size());
  return t;
}

// Takes only the characters in `kChars`, since the token's text has to point at static storage
// rather than at the argument. A new separator must be added there first.
Token punct(char c) {
  static constexpr std::string_view kChars = ",:";
  Token t;
  t.kind = TokenKind::Punct;
  t.text = kChars.data() + kChars.find(c);
  t.len = 1;
  return t;
}

// Holds one token stream and changes it edit by edit. Each edit parses the stream anew, collects
// the places where it may act, picks one with a modulo and rebuilds the stream through `splice`.
// Nodes of the parsed item point into `cur_`, so none may be used after a splice.
class Editor {
 public:
  explicit Editor(TokenStream tokens) : cur_(std::move(tokens)) {
    // Starts numbering above every id of the seed: with 12 the highest, the first inserted token
    // gets 13. `name_token` finds a name by its span and needs inserted tokens not to share it.
    for (const Token& t : cur_)
      next_span_ = std::max(next_span_, std::max(t.span, t.group_span) + 1);
  }

  [[nodiscard]] const TokenStream& tokens() const { return cur_; }

  // One edit; false when it does not apply to this item.
  bool apply(std::uint8_t what, std::uint8_t where, std::uint8_t which) {
    // Parsing again is needed because the last splice replaced the tokens, and it also checks that
    // splice: a failure here blames the edit before this one. The final edit is checked by the
    // fuzz entry point.
    auto parsed = norvane::syntax::parse_item(norvane::syntax::range_of(cur_));
    if (!parsed) {
      broken(__FILE__, __LINE__,
             "an edit left the item unparseable: " + std::string(parsed.error().message));
    }
    const Item& item = *parsed;
    // `what` selects the kind of edit, `where` the place and `which` the table entry. Thus 10, 0,
    // 3 is kind 2 and puts `#[repr(C)]` before the item.
    switch (what % 8) {
      case 0:
        return wrap(item, where);
      case 1:
        return replace_type(item, where, which);
      case 2:
        return insert_at(before_empty_groups(item.tokens.begin),
                         pick(table(kContainerAttrs), which));
      case 3:
        return insert_field_attr(item, where, which);
      case 4:
        return insert_field(item, where, which);
      case 5:
        return insert_variant(item, where, which);
      case 6:
        // An item takes one list of generics, so an item that has one is left alone.
        if (item.generics.lt != nullptr || item.kind == Item::Kind::Other) return false;
        return insert_at(name_token(item) + 1, pick(table(kGenerics), which));
      default:
        return set_template(item, which);
    }
  }

 private:
  static const TokenStream& pick(const Table& t, std::uint8_t which) {
    // Any byte selects an entry: 7 among the six generics lists gives index 1, `<T>`. The table
    // must not be empty.
    return t.entries[which % t.entries.size()];
  }

  // A node's range starts after the empty invisible groups in front of it,
  // which stand for an empty visibility: an attribute goes before them.
  [[nodiscard]] const Token* before_empty_groups(const Token* p) const {
    while (p - cur_.data() >= 2 && norvane::syntax::is_close_none(p - 1) && p[-1].link == 1) p -= 2;
    // A link of 1 means the closing delimiter directly follows its opening one, so each step of
    // two passes one empty group. With two such groups at indices 0 to 3, `p` moves from 4 to 0; a
    // group with content stops the walk.
    return p;
  }

  // The item's name, after its keyword.
  static const Token* name_token(const Item& item) {
    // Compares spans because the parsed item holds a copy of the name, not its position. The
    // search has no end of its own: the caller must pass an item that has a name after its
    // keyword.
    const Token* t = item.keyword + 1;
    while (t->span != item.ident.span || t->kind != TokenKind::Ident) ++t;
    return t;
  }

  // Replaces [begin, end) by `fresh`, the tokens of `keep` (a range of the
  // current stream) and `fresh_after`. Fresh tokens get span ids of their own.
  bool splice(const Token* begin, const Token* end, std::span<const Token> fresh,
              TokenRange keep = {}, std::span<const Token> fresh_after = {}) {
    // Built apart from `cur_`, since `begin`, `end` and `keep` all point into it and must stay
    // readable until the last copy.
    TokenStream out;
    out.reserve(cur_.size() + fresh.size() + fresh_after.size());
    const auto add_fresh = [&](std::span<const Token> tokens) {
      // Copies each token, so the shared table entry stays unchanged and using it twice yields
      // different span ids.
      for (Token t : tokens) {
        t.span = next_span_++;
        t.group_span = t.span;
        out.push_back(t);
      }
    };
    for (const Token* t = cur_.data(); t < begin; ++t) out.push_back(*t);
    add_fresh(fresh);
    for (const Token* t = keep.begin; t < keep.end; ++t) out.push_back(*t);
    add_fresh(fresh_after);
    for (const Token* t = end; t < cur_.data() + cur_.size(); ++t) out.push_back(*t);
    // Links are distances between matching delimiters, so insertions make them stale: two tokens
    // put into an empty pair raise its link from 1 to 3.
    norvane::tools::relink(out);
    cur_ = std::move(out);
    // A splice cannot be refused, so callers return its result directly as "the edit applied".
    return true;
  }

  bool insert_at(const Token* at, const TokenStream& tokens) {
    return splice(at, at, std::span<const Token>(tokens.data(), tokens.size()));
  }

  // An invisible group around a node.
  bool wrap_range(TokenRange r) {
    // The node's own tokens keep their spans; only the two delimiters are new. An empty range
    // gives an empty group, the form of a visibility that matched nothing.
    Token open;
    open.kind = TokenKind::Open;
    open.delim = Delimiter::None;
    Token close = open;
    close.kind = TokenKind::Close;
    return splice(r.begin, r.end, std::span<const Token>(&open, 1), r,
                  std::span<const Token>(&close, 1));
  }

  // Lists the type itself, the type behind a reference, the peeled type and the type arguments of
  // a path, one level down. For `Option<Vec<u8>>` that includes `Vec<u8>` but not the inner `u8`.
  static void types_in(const norvane::syntax::Type& ty, std::vector<TokenRange>& out) {
    out.push_back(ty.tokens);
    if (auto inner = norvane::tools::reference_inner(ty)) out.push_back(inner->tokens);
    const norvane::syntax::Type peeled = norvane::syntax::peel_type(ty);
    // Added only if peeling moved the start; otherwise the same site would be listed twice.
    if (peeled.tokens.begin != ty.tokens.begin) out.push_back(peeled.tokens);
    // The path's nodes live only as long as this store, so just their token ranges are kept.
    norvane::syntax::NodeStore store;
    if (auto path = norvane::syntax::type_path(ty, store.arena())) {
      for (const auto& seg : path->segments) {
        for (const auto& arg : seg.args) {
          if (arg.kind == norvane::syntax::GenericArg::Kind::Type) out.push_back(arg.type.tokens);
        }
      }
    }
  }

  // Success of the parse is not enough, as it may stop early: on `A b` it ends after `A`, and the
  // end check rejects the range.
  static bool is_one_type(TokenRange r) {
    norvane::syntax::Parser p(r, norvane::syntax::kCallSite);
    return p.parse_type().has_value() && p.eof();
  }

  // The value of a `name = value` attribute is a site whatever its name; argument lists are
  // searched only for the two attributes named here.
  static void attr_sites(norvane::syntax::Seq<Attribute> attrs, std::vector<TokenRange>& out) {
    for (const Attribute& a : attrs) {
      if (a.meta == Attribute::Meta::NameValue) out.push_back(a.value);
      if (a.meta != Attribute::Meta::List ||
          !(a.path_is_ident("from_request") || a.path_is_ident("typed_path"))) {
        continue;
      }
      // `key(value)` entries and a path template. A macro hands a value over
      // as one `$t:ty` or `$p:path`, so only a value that is one type (a path
      // is one too) can be wrapped: `state(A b)` has no such form.
      for (const Token* t = a.value.begin; t < a.value.end; t = norvane::syntax::skip_tree(t)) {
        if (t->kind == TokenKind::Literal) out.push_back({t, t + 1});
        if (t->kind == TokenKind::Ident && t + 1 < a.value.end && t[1].is_open(Delimiter::Paren) &&
            t[1].link > 1 && is_one_type({t + 2, t + 1 + t[1].link})) {
          // The range leaves out both parentheses. In `via(Extract)` the opening one is at `t + 1`
          // with link 2, so the range runs from `t + 2` up to `t + 3`, the closing one.
          out.push_back({t + 2, t + 1 + t[1].link});
        }
      }
    }
  }

  // The item's own list comes first, then those of the variants in order. The pointers borrow from
  // `item`, and lists without fields are included.
  static std::vector<const Fields*> field_lists(const Item& item) {
    std::vector<const Fields*> lists{&item.fields};
    for (const auto& v : item.variants) lists.push_back(&v.fields);
    return lists;
  }

  static std::vector<const Field*> all_fields(const Item& item) {
    std::vector<const Field*> out;
    for (const Fields* f : field_lists(item)) {
      for (const Field& field : f->fields) out.push_back(&field);
    }
    return out;
  }

  // Gathers every site first and lets `where` choose among them. The order of collection therefore
  // decides what a stored input does: reordering these steps changes the edits it stands for.
  bool wrap(const Item& item, std::uint8_t where) {
    std::vector<TokenRange> sites;
    // A `$v:vis` that matched nothing leaves an empty group; one is enough.
    const auto visibility = [&](TokenRange vis) {
      if (!vis.empty() || vis.begin == cur_.data() ||
          !norvane::syntax::is_close_none(vis.begin - 1)) {
        // The test on the first token keeps the look at `vis.begin - 1` inside the stream.
        sites.push_back(vis);
      }
    };
    visibility(item.vis.tokens);
    attr_sites(item.attrs, sites);
    // A type parameter offers its default, a const parameter its type: `T = u8` gives `u8`, and
    // `const N: usize = 3` gives `usize` but not the 3.
    for (const auto& p : item.generics.params) {
      if (p.kind == norvane::syntax::GenericParam::Kind::Type && !p.default_.empty()) {
        sites.push_back(p.default_);
      }
      if (p.kind == norvane::syntax::GenericParam::Kind::Const) sites.push_back(p.ty);
    }
    for (const Field* f : all_fields(item)) {
      visibility(f->vis.tokens);
      attr_sites(f->attrs, sites);
      types_in(f->ty, sites);
    }
    for (const auto& v : item.variants) {
      attr_sites(v.attrs, sites);
      if (!v.discriminant.empty()) sites.push_back(v.discriminant);
    }
    // Must precede the modulo below, which would divide by zero without sites.
    if (item.kind == Item::Kind::Other || sites.empty()) return false;
    return wrap_range(sites[where % sites.size()]);
  }

  bool replace_type(const Item& item, std::uint8_t where, std::uint8_t which) {
    const auto fields = all_fields(item);
    if (fields.empty()) return false;
    const TokenRange ty = fields[where % fields.size()]->ty.tokens;
    const TokenStream& with = pick(table(kTypes), which);
    return splice(ty.begin, ty.end, std::span<const Token>(with.data(), with.size()));
  }

  bool insert_field_attr(const Item& item, std::uint8_t where, std::uint8_t which) {
    const auto fields = all_fields(item);
    if (fields.empty()) return false;
    return insert_at(before_empty_groups(fields[where % fields.size()]->tokens.begin),
                     pick(table(kFieldAttrs), which));
  }

  bool insert_field(const Item& item, std::uint8_t where, std::uint8_t which) {
    std::vector<const Fields*> lists;
    // A unit list has no delimiters to insert between.
    for (const Fields* f : field_lists(item)) {
      if (f->kind != Fields::Kind::Unit && f->group != nullptr) lists.push_back(f);
    }
    if (lists.empty() || item.kind == Item::Kind::Other) return false;
    const Fields& f = *lists[where % lists.size()];
    const TokenStream& ty = pick(table(kTypes), which);
    std::vector<Token> tokens;
    if (f.kind == Fields::Kind::Named) {
      tokens.push_back(ident(kNames[names_++ % std::size(kNames)]));
      tokens.push_back(punct(':'));
    }
    tokens.insert(tokens.end(), ty.begin(), ty.end());
    // With no field to separate from, the new one goes right after the opening delimiter, without
    // a comma.
    if (f.fields.empty()) return splice(f.group + 1, f.group + 1, tokens);
    tokens.push_back(punct(','));
    // `which` picks the neighbour as well as the type. The new field goes before it, with the
    // comma last: `{ x: u8 }` becomes `{ n0: u8, x: u8 }`.
    const Token* at = f.fields[which % f.fields.size()].tokens.begin;
    return splice(at, at, tokens);
  }

  bool insert_variant(const Item& item, std::uint8_t where, std::uint8_t which) {
    if (item.kind != Item::Kind::Enum) return false;
    const TokenStream& shape = pick(table(kVariantShapes), which);
    std::vector<Token> tokens{ident(kVariantNames[names_++ % std::size(kVariantNames)])};
    tokens.insert(tokens.end(), shape.begin(), shape.end());
    if (item.variants.empty()) {
      const Token* body = item.tokens.end - 1;  // the enum's `}`
      // A closing delimiter's link leads back to its opening one, here the enum's `{`.
      const Token* open = body - body->link;
      return splice(open + 1, open + 1, tokens);
    }
    tokens.push_back(punct(','));
    const Token* at = item.variants[where % item.variants.size()].tokens.begin;
    return splice(at, at, tokens);
  }

  bool set_template(const Item& item, std::uint8_t which) {
    const TokenStream& tpl = pick(table(kTemplates), which);
    for (const Attribute& a : item.attrs) {
      if (!a.path_is_ident("typed_path") || a.meta != Attribute::Meta::List) continue;
      // Steps token by token rather than tree by tree, so a literal that an earlier edit wrapped
      // in an invisible group is still found.
      for (const Token* t = a.value.begin; t < a.value.end; ++t) {
        if (t->kind == TokenKind::Literal) {
          return splice(t, t + 1, std::span<const Token>(tpl.data(), tpl.size()));
        }
      }
    }
    return false;
  }

  TokenStream cur_;
  // Greater than every span id in `cur_`.
  std::uint32_t next_span_ = 1;
  std::size_t names_ = 0;
};

// NVM_FUZZ_SHOW=1 prints the item after each edit, « and » for invisible
// delimiters, to see what a finding is about.
void show(const char* what, const TokenStream& tokens) {
  if (std::getenv("NVM_FUZZ_SHOW") == nullptr) return;
  std::string text;
  for (const Token& t : tokens) {
    const bool invisible =
        t.delim == Delimiter::None && (t.kind == TokenKind::Open || t.kind == TokenKind::Close);
    text += invisible ? (t.kind == TokenKind::Open ? "\xc2\xab" : "\xc2\xbb")
                      : norvane::tools::to_string(TokenRange{&t, &t + 1});
    text += ' ';
  }
  std::fprintf(stderr, "%s: %s\n", what, text.c_str());
}

}  // namespace

// Parses the text as an item, applies the edits and compares the derives' syntax errors before and
// after. Without a NUL byte the whole input is text and there are no edits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::size_t nul = 0;
  while (nul < size && data[nul] != 0) ++nul;
  norvane::tools::LexedSource src;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias the bytes
  if (!norvane::tools::lex(src, std::string(reinterpret_cast<const char*>(data), nul))) return 0;
  const TokenStream seed = norvane::tools::with_invisible_groups(src.tokens);
  if (!norvane::syntax::parse_item(norvane::syntax::range_of(seed))) {
    // Edits need a parsed item, so this text is only run through the derives as it is.
    norvane::fuzz::check_expansions(seed, norvane::fuzz::Groups::Any);
    return 0;
  }
  // The baseline, one bit per derive, taken before any edit.
  const std::uint32_t seed_syntax_errors = norvane::fuzz::syntax_error_derives(seed);
  show("seed", seed);
  Editor editor(seed);
  const std::span<const std::uint8_t> edits =
      nul < size ? bytes.subspan(nul + 1) : bytes.subspan(size);
  // At most twelve edits are read, refused ones included, and a tail of one or two bytes is
  // ignored: eight bytes make two edits.
  for (std::size_t i = 0; i + 3 <= edits.size() && i < std::size_t{3} * 12; i += 3) {
    if (editor.apply(edits[i], edits[i + 1], edits[i + 2])) {
      show(("edit " + std::to_string(edits[i] % 8)).c_str(), editor.tokens());
    }
  }
  // `apply` parses only before it edits, so the result of the last edit is still unchecked here.
  if (!norvane::syntax::parse_item(norvane::syntax::range_of(editor.tokens()))) {
    broken(__FILE__, __LINE__, "the last edit left the item unparseable");
  }
  // The edits put invisible groups only where fragments go; the seed's own
  // may be anywhere.
  const bool seed_groups =
      std::ranges::any_of(seed, [](const Token& t) { return norvane::syntax::is_open_none(&t); });
  norvane::fuzz::check_expansions(
      editor.tokens(), seed_groups ? norvane::fuzz::Groups::Any : norvane::fuzz::Groups::Fragments);
  const std::uint32_t now = norvane::fuzz::syntax_error_derives(editor.tokens());
  // Only bits that the seed did not have count: from 0b0100 to 0b0101 fails on the lowest bit,
  // while an error that goes away is accepted.
  NVM_CHECK((now & ~seed_syntax_errors) == 0,
            "an edit of valid input made a derive report a syntax error");
  return 0;
}
