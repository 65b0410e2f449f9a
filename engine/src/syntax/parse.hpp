// Recursive-descent parsing of derive input.
//
// A Parser reads one balanced token range. It is cheap to copy (a fork is a
// copy). Invisible groups are looked through by the peeking operations.
// Errors at a token point at that token (at its opening delimiter for a
// group); an error at the end of the range reads
// "unexpected end of input, «message»" and points at the range's scope: the
// closing delimiter of the group being read, or the call site for the whole
// input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "norvane_macros.h"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/str.hpp"
#include "syntax/token.hpp"

namespace norvane::syntax {

class Parser {
 public:
  Parser(TokenRange tokens, SpanId scope) : cur_(tokens.begin), end_(tokens.end), scope_(scope) {}

  [[nodiscard]] bool eof() const;
  // The next token, looking through invisible groups; null at the end.
  [[nodiscard]] const Token* peek() const;
  // The token after the next `n` token trees.
  [[nodiscard]] const Token* peek_nth(std::size_t n) const;
  [[nodiscard]] bool peek_ident(Str text) const;  // plain identifier with this text
  [[nodiscard]] bool peek_punct(char c) const;
  // Consumes one token tree (a whole group for an Open token).
  TokenRange advance();
  [[nodiscard]] const Token* position() const { return cur_; }
  [[nodiscard]] SpanId scope() const { return scope_; }
  [[nodiscard]] TokenRange rest() const { return {cur_, end_}; }

  // The error for the next token: at it, or "unexpected end of input, «message»"
  // at the scope when nothing is left.
  [[nodiscard]] Error error(Message message) const;
  // A keyword in every edition; `async`, `await`, `dyn` and `try` are names
  // wherever a name can stand, and keywords only where the grammar needs them.
  [[nodiscard]] static bool is_keyword(const Token& t);

  // The steps callers outside the grammar take, each with its own result.
  Result<Ident> parse_ident();  // "expected identifier"
  Result<const Token*> parse_punct(char c);
  // Enters a group with this delimiter; the result reads its contents, with the
  // group's closing delimiter as its scope. "expected parentheses" /
  // "expected curly braces" / "expected square brackets".
  Result<Parser> parse_group(Delimiter d);
  // Fails with "unexpected token" at the first token left over.
  Result<void> expect_eof() const;

  Result<Type> parse_type();
  // A path with optional generic arguments, as in a type or an attribute
  // value; its segments are built in `arena`.
  Result<Path> parse_path(NodeArena& arena);
  // The path of a path type; of a qualified one (`<T as Trait>::X<A>`), the
  // path after its qualified self (`X<A>`).
  Result<Path> parse_path_after_qself(NodeArena& arena);

 private:
  friend class Lookahead;
  friend Result<Item> parse_item(TokenRange input, SpanId scope);
  friend Result<Item> parse_struct_item(TokenRange input, SpanId scope);
  // Both of them: the item, and its groups' depth once it has parsed.
  static Result<Item> parse_whole_item(TokenRange input, SpanId scope, bool struct_only);

  // The grammar files share what follows (parse_core.cpp unless noted).
  //
  // Inside the grammar a step returns true when it parsed, and false when it
  // failed, once it has written its error to the slot that `error_` points
  // at; NVM_TRY hands a failure on. The slot belongs to the public step or
  // item parse under way, which reads it only after a failure: a parse that
  // fails and is backtracked over leaves a stale error there, and nothing
  // else. Outside such a step `error_` is null.
  //
  // A step that builds nodes with sequences (an item, a path) names the arena
  // they go to, which `arena_` points at while it runs; only such a step
  // reaches the grammar steps that build sequences.
  class Step {
   public:
    explicit Step(Parser& p, NodeArena* arena = nullptr) : p_(p) {
      p.error_ = &error;
      p.arena_ = arena;
    }
    ~Step() {
      p_.error_ = nullptr;
      p_.arena_ = nullptr;
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    Error error;

   private:
    Parser& p_;
  };

  // Writes the error for the next token (see error()), or `e`; false.
  bool reject(Message message) const;
  bool reject(Error e) const;

  [[nodiscard]] bool read_ident(Ident& out);
  [[nodiscard]] bool read_punct(char c);
  // On success `inner` reads the group's contents (parse_group).
  [[nodiscard]] bool enter(Delimiter d, Parser& inner);
  [[nodiscard]] bool finish() const;  // expect_eof
  [[nodiscard]] bool read_type(Type& out) { return parse_type_in(true, nullptr, out); }

  // Outer attributes, each checked: a path, then nothing, `= value` or a
  // delimited group. Into `out` when it is not null (which needs an arena).
  [[nodiscard]] bool parse_outer_attributes(Seq<Attribute>* out);
  [[nodiscard]] bool parse_visibility(Visibility& out);
  // The `<...>` list; the where clause is parsed separately.
  [[nodiscard]] bool parse_generics(Generics& out);
  [[nodiscard]] bool parse_where_clause(WhereClause& out);

  // Where a node starts: the position after any invisible closing delimiters
  // and empty invisible groups, and how many invisible delimiters the parser
  // had stepped over one by one by then.
  struct Mark {
    const Token* at;
    std::uint32_t crossed;
  };
  // A path's outline, for the callers that must know more than "it parsed".
  struct PathShape {
    std::uint32_t segments = 0;
    bool leading_colon = false;
    bool args = false;        // some segment has `<...>` or `(...)` arguments
    bool paren_args = false;  // some segment has `(...)` arguments
  };
  enum class PathStyle : std::uint8_t {
    Type,  // `<` opens generic arguments, `(...) -> R` sugar allowed
    Expr,  // only `::<` opens generic arguments
    Mod,   // no arguments at all (attribute and visibility paths)
  };

  Mark mark();
  // The balanced token range of the node started at `m`; steps over the
  // closing delimiters of invisible groups that opened inside the node.
  TokenRange since(Mark m);
  // Steps over invisible delimiters at the current position.
  void skip_invisible();
  // One level deeper in the grammar, or "nesting too deep".
  [[nodiscard]] bool descend();
  void ascend() { --depth_; }

  [[nodiscard]] bool peek_path_sep() const;  // `::`
  [[nodiscard]] bool peek_lifetime() const;  // `'` followed by an identifier
  [[nodiscard]] bool peek_segment() const;   // an identifier or `self`, `Self`, `super`, `crate`
  [[nodiscard]] bool parse_lifetime(Ident* out);  // the name after the `'`
  [[nodiscard]] bool parse_lifetime_bounds();
  // After an element of a list that `close` ends: one `,`, consumed, or
  // `close` itself, left for the list's end; anything else fails with
  // "expected `,` or `>`".
  [[nodiscard]] bool list_separator(char close);

  // parse_types.cpp
  [[nodiscard]] bool parse_type_in(bool allow_plus, PathShape* shape, Type& out);
  [[nodiscard]] bool parse_type_body(bool allow_plus, PathShape* shape, Type& out);
  [[nodiscard]] bool parse_paren_type(bool allow_plus, Mark m, Type& out);
  [[nodiscard]] bool parse_bracket_type(Mark m, Type& out);
  [[nodiscard]] bool parse_bare_fn(Mark m, Type& out);
  // Fills `out` when it is not null, and `shape` likewise.
  [[nodiscard]] bool parse_path_in(PathStyle style, Path* out, bool after_qself,
                                   PathShape* shape = nullptr);
  [[nodiscard]] bool parse_qself();
  [[nodiscard]] bool parse_angle_args(Seq<GenericArg>* out);
  [[nodiscard]] bool parse_angle_args_body(Seq<GenericArg>* out);
  [[nodiscard]] bool parse_paren_args();
  [[nodiscard]] bool parse_return_type();
  [[nodiscard]] bool parse_binder();
  [[nodiscard]] bool can_begin_bound() const;
  [[nodiscard]] bool peek_dyn_keyword() const;  // `dyn` that starts a trait object
  [[nodiscard]] bool parse_bounds(bool allow_plus);
  [[nodiscard]] bool parse_more_bounds();
  [[nodiscard]] bool parse_bound();
  [[nodiscard]] bool parse_trait_bound(bool binder_done);
  // A const argument or default: a literal, `-` literal, block, `true`,
  // `false`, invisible group or path.
  [[nodiscard]] bool parse_const_value();
  // An expression up to the next `,` at its own level; never empty.
  [[nodiscard]] bool parse_expr(TokenRange& out);

  // parse_items.cpp
  [[nodiscard]] bool parse_fields(Fields::Kind kind, Fields& out);  // Named or Unnamed
  [[nodiscard]] bool parse_variants(Seq<Variant>& out);
  [[nodiscard]] bool parse_item_body(bool struct_only, Item& out);

  const Token* cur_;
  const Token* end_;
  SpanId scope_;
  std::uint32_t depth_ = 0;     // grammar nesting, bounded by descend()
  std::uint32_t crossed_ = 0;   // invisible delimiters stepped over one by one
  Error* error_ = nullptr;      // the slot of the step under way
  NodeArena* arena_ = nullptr;  // where the step under way builds sequences
};

// Hands on the failure of a grammar step: `NVM_TRY(parse_bound());`.
#define NVM_TRY(step)          \
  do {                         \
    if (!(step)) return false; \
  } while (false)

// How deep the grammar nests: types, generic argument lists and binders
// inside one another. Twice the group limit, so that a type nested as deep
// as groups may nest fits, by groups or by generic arguments (two levels
// each); one level more fails with NestingTooDeep at the token that would
// open it. Past kShallowNestingDepth the parse runs on a stack of its own
// (deep_stack.hpp).
inline constexpr std::uint32_t kMaxNestingDepth = NVM_MAX_NESTING_DEPTH;

// How deep groups may nest in a derive's input: the opening delimiter of the
// first group past it is refused with GroupsTooDeep. Both item parsers check
// it once the item has parsed, so that a type nested too deep gets the
// grammar's error.
inline constexpr std::uint32_t kMaxGroupDepth = NVM_MAX_GROUP_DEPTH;
Result<void> check_group_depth(TokenRange input);

// The whole input as one item: a struct, enum or union, or any other item
// (kept with Kind::Other and only its attributes, visibility and tokens).
Result<Item> parse_item(TokenRange input, SpanId scope = kCallSite);
// The whole input as a struct item; an enum or a union fails with
// "expected `struct`" at its keyword.
Result<Item> parse_struct_item(TokenRange input, SpanId scope = kCallSite);

// The structure of a path type, read from its tokens into `arena`; none
// for every other type form and for qualified paths (`<T as Trait>::X`).
Optional<Path> type_path(const Type& ty, NodeArena& arena);
// For a path type, qualified or not, whose last segment is `name` with
// exactly `count` angle-bracketed arguments (`Option<T>`, `a::Result<T, E>`,
// `<P as Types>::Option<T>`): the first argument, when it is a type.
Optional<Type> first_type_argument(const Type& ty, Str name, std::size_t count);
// The type inside the parentheses and invisible groups around it: `((&T))`
// gives `&T`; any other type is itself.
Type peel_type(const Type& ty);

// Remembers what was tried at one token, so that the error writes itself
// from the peeks, in their order: "expected a", "expected a or b",
// "expected one of: a, b, c". Each peek consumes nothing.
class Lookahead {
 public:
  explicit Lookahead(const Parser& p) : p_(&p) {}

  // The plain identifier `text`, shown as `display` (static storage).
  bool peek_ident(Str text, Str display);
  // The keyword `word`, a plain identifier (static storage): "`word`".
  bool peek_keyword(Str word);
  // The punctuation `c`: "`c`".
  bool peek_punct(char c);
  // `::`.
  bool peek_path_sep();
  // A group with the delimiter `d` (not an invisible one): "`(`".
  bool peek_open(Delimiter d);
  // A lifetime: "lifetime".
  bool peek_lifetime();
  // An identifier that is no keyword: "identifier".
  bool peek_identifier();
  // A string literal: "string literal".
  bool peek_string_literal();

  // Forgets what was tried, once the parser has moved on.
  void clear() { count_ = 0; }
  // The error at the parser's next token, from what was tried there.
  [[nodiscard]] Error error() const;

 private:
  // One thing looked for: its text, shown in backticks when `quoted`.
  struct Tried {
    Str text;
    bool quoted;
  };
  static constexpr std::size_t kMaxTried = 8;

  bool record(Str text, bool quoted, bool found);

  const Parser* p_;
  // Left uninitialised: `count_` of them are written.
  Tried tried_[kMaxTried];  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::size_t count_ = 0;
};

}  // namespace norvane::syntax
