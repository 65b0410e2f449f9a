// Plain syntax values of derive input. Every node keeps the token range it
// was parsed from: printing a node back "as written" copies those tokens with
// their own spans. Nodes point into the token stream they were parsed from,
// which must outlive them, and hold their sequences as views into an arena
// (arena.hpp): the store of the Item they belong to, or the arena a Path
// was read into, which must outlive them too.
#pragma once

#include <cstdint>
#include <type_traits>

#include "syntax/arena.hpp"
#include "syntax/optional.hpp"
#include "syntax/str.hpp"
#include "syntax/token.hpp"

namespace norvane::syntax {

struct Ident {
  Str text;
  bool raw = false;
  SpanId span = kCallSite;

  // True for a plain (not raw) identifier with exactly this text.
  [[nodiscard]] bool is(Str s) const { return !raw && text == s; }
};

// `#[...]`. Inner attributes (`#![...]`) never reach a derive and are refused
// by the parser.
struct Attribute {
  enum class Meta : std::uint8_t {
    Path,       // #[name]
    List,       // #[name(...)], #[name[...]], #[name{...}]
    NameValue,  // #[name = value]
  };
  TokenRange tokens;  // from `#` through the closing `]`
  TokenRange path;    // the attribute's path as written
  Meta meta = Meta::Path;
  // List: the Open token of the argument group. NameValue: the `=` token.
  const Token* args = nullptr;
  // List: the tokens inside the argument group. NameValue: the tokens after `=`.
  TokenRange value;
  // The arena of the item the attribute belongs to, where what is read from
  // its arguments (a path) is built: it lives as long as the attribute.
  NodeArena* arena = nullptr;

  // The path is the single identifier `name` (no leading `::`, one segment,
  // no generic arguments).
  [[nodiscard]] bool path_is_ident(Str name) const {
    return path.size() == 1 && path.begin->is_ident(name);
  }
};

struct Visibility {
  enum class Kind : std::uint8_t {
    Inherited,   // nothing written
    Public,      // pub
    Restricted,  // pub(crate), pub(self), pub(super), pub(in path)
  };
  Kind kind = Kind::Inherited;
  TokenRange tokens;
};

// A type, validated, with its token range. Only the outer form is recorded;
// the inner structure of a path type is read on demand with `type_path`.
enum class TypeKind : std::uint8_t {
  Path,         // a::b<C>, <T as Trait>::X
  Reference,    // &'a mut T
  Ptr,          // *const T, *mut T
  Tuple,        // (), (A,), (A, B)
  Array,        // [T; N]
  Slice,        // [T]
  BareFn,       // for<'a> unsafe extern "C" fn(A, ...) -> B
  ImplTrait,    // impl A + 'a
  TraitObject,  // dyn A + 'a, and bare trait objects such as `A + Send`
  Never,        // !
  Infer,        // _
  Paren,        // (T)
  Macro,        // m!(...)
  Group,        // an invisible group around a type
};

struct Type {
  TypeKind kind = TypeKind::Infer;
  TokenRange tokens;
};

struct GenericArg {
  enum class Kind : std::uint8_t {
    Lifetime,    // 'a
    Type,        // T
    Const,       // 3, {N + 1}, -1
    AssocType,   // Item = T
    AssocConst,  // N = 3
    Constraint,  // Item: Bound
  };
  Kind kind = Kind::Type;
  TokenRange tokens;
  Type type;  // Kind::Type: the argument
};

struct PathSegment {
  enum class Args : std::uint8_t { None, Angle, Paren };
  Ident ident;
  Args args_kind = Args::None;
  Seq<GenericArg> args;  // Args::Angle only
  TokenRange tokens;
};

// A path as written in type position or as an attribute value:
// an optional leading `::`, then segments separated by `::`.
struct Path {
  bool leading_colon = false;
  Seq<PathSegment> segments;
  TokenRange tokens;
};

struct GenericParam {
  enum class Kind : std::uint8_t { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  Ident ident;          // without the `'` for lifetimes
  TokenRange tokens;    // the whole parameter, attributes included
  TokenRange bounds;    // after `:` (lifetime and type parameters)
  TokenRange ty;        // const parameters: the type after `:`
  TokenRange default_;  // after `=`, empty when there is none
};

struct WhereClause {
  const Token* where_token = nullptr;
  TokenRange predicates;  // after `where`, empty when nothing follows

  // From `where` through the last predicate. A clause without predicates
  // prints as no tokens, so this is empty and an error over it sits at the
  // call site.
  [[nodiscard]] TokenRange range() const {
    return predicates.empty() ? TokenRange{} : TokenRange{where_token, predicates.end};
  }
};

struct Generics {
  const Token* lt = nullptr;  // `<`, null when no list is written
  const Token* gt = nullptr;  // `>`
  Seq<GenericParam> params;
  Optional<WhereClause> where_clause;

  // From `<` through `>`; empty when no list is written.
  [[nodiscard]] TokenRange params_range() const {
    return lt == nullptr ? TokenRange{} : TokenRange{lt, gt + 1};
  }
};

struct Field {
  Seq<Attribute> attrs;
  Visibility vis;
  Optional<Ident> ident;  // absent in tuple fields
  Type ty;
  TokenRange tokens;  // the whole declaration, attributes included
};

struct Fields {
  enum class Kind : std::uint8_t { Named, Unnamed, Unit };
  Kind kind = Kind::Unit;
  Seq<Field> fields;
  const Token* group = nullptr;  // the Open token of `{...}` or `(...)`

  // `{...}` or `(...)`, delimiters included; empty for a unit struct.
  [[nodiscard]] TokenRange group_range() const {
    return group == nullptr ? TokenRange{} : TokenRange{group, group + group->link + 1};
  }
};

struct Variant {
  Seq<Attribute> attrs;
  Ident ident;
  Fields fields;
  TokenRange discriminant;  // the expression after `=`, empty when none
  TokenRange tokens;
};

struct Item {
  enum class Kind : std::uint8_t { Struct, Enum, Union, Other };
  Kind kind = Kind::Other;
  Seq<Attribute> attrs;
  Visibility vis;
  const Token* keyword = nullptr;  // `struct`, `enum`, `union`; first token otherwise
  Ident ident;                     // empty for Kind::Other
  Generics generics;
  Fields fields;          // Struct and Union
  Seq<Variant> variants;  // Enum
  TokenRange tokens;
  NodeStore store;  // holds every sequence of the nodes above, and what attributes read
};

// Below the item, nodes copy as bytes and need no destructor.
static_assert(std::is_trivially_copyable_v<Path> && std::is_trivially_destructible_v<Path>);
static_assert(std::is_trivially_copyable_v<Generics> && std::is_trivially_copyable_v<Variant>);

}  // namespace norvane::syntax
