// What the request derives refuse, and what they write once nothing is: the
// generator, the state type and what each generator reads.
//
// Their policy is the first error: the checks run in a fixed order and the
// first one that fails is the derive's answer. One error is reported beside
// the implementation instead: a state type that cannot be decided.
#pragma once

#include <cstdint>
#include <utility>

#include "from_request/attr.hpp"
#include "from_request/from_request.hpp"
#include "from_request/input.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/list.hpp"
#include "syntax/optional.hpp"
#include "syntax/str.hpp"
#include "syntax/token.hpp"

namespace norvane::from_request {

// "FromRequest", "FromRequestParts": what messages and the generated code
// call it, the derive's name.
syntax::Str display(Trait t);

// The application-state type of one generated implementation.
class State {
 public:
  enum class Kind : std::uint8_t {
    Custom,     // exactly this type
    Generic,    // any `S: Send + Sync`
    Ambiguous,  // several candidates: generic over `S`, and an error follows
  };

  static State custom(syntax::TokenStream ty);
  static State generic();
  static State ambiguous();

  [[nodiscard]] Kind kind() const { return kind_; }
  // The parameters the implementation declares: none or `S`.
  [[nodiscard]] syntax::List<syntax::TokenStream> impl_generics() const;
  // The one argument of the implemented trait.
  [[nodiscard]] syntax::TokenStream trait_generics() const;
  // `S : ::std::marker::Send + ::std::marker::Sync ,` or nothing.
  [[nodiscard]] syntax::TokenStream bounds() const;
  // The state type, as in `state: &«state»`.
  [[nodiscard]] syntax::TokenStream print() const;
  // The same state with its parameter named `param` in place of `S`; a
  // custom state has no parameter and stays as it is.
  [[nodiscard]] State with_parameter(syntax::TokenStream param) const;

 private:
  State(Kind kind, syntax::TokenStream ty) : kind_(kind), ty_(std::move(ty)) {}
  Kind kind_;
  syntax::TokenStream ty_;  // Custom: as written; otherwise `S` at the call site
};

// The last segment of the path is `State`, whatever its arguments.
bool path_ident_is_state(const syntax::Path& path);
// The state of a struct: its `state(...)`, else the one type that its
// `State<T>` fields, its fields marked `via(State)` and a container
// `via(State)` (the struct itself) name, else generic; candidates written
// alike count once. Fields whose attributes cannot be read say nothing here.
State struct_state(const ContainerAttrs& attrs, const syntax::Ident& name,
                   const syntax::Fields& fields, const syntax::List<FieldInput>& records);
// The state of an enum: its `state(...)`, else the enum itself under
// `via(State)`, else generic.
State enum_state(const ContainerAttrs& attrs, const syntax::Ident& name);

// The field kinds: `Option<T>` and `Result<T, E>` give their `T`.
syntax::Optional<syntax::Type> peel_option(const syntax::Type& ty);
syntax::Optional<syntax::Type> peel_result_ok(const syntax::Type& ty);

// What the generators write from, once nothing is refused.
struct Plan {
  enum class Generator : std::uint8_t {
    EachField,    // a struct, field by field
    WholeStruct,  // a struct through the container's `via`
    WholeEnum,    // an enum through the container's `via`
  };
  Generator generator = Generator::EachField;
  State state = State::generic();
  syntax::Optional<syntax::Path> via;  // the container's, for WholeStruct and WholeEnum
  syntax::Optional<syntax::Path> rejection;
  // WholeStruct: the one type parameter of a wrapper `W<T>(T)`, or null.
  const syntax::GenericParam* generic = nullptr;
  // EachField: every field in order, each record read; none while the state
  // is ambiguous, since no field's extraction is written then.
  syntax::List<FieldInput> fields;
  // Fails when the state type cannot be decided: its error is written after
  // the implementation.
  syntax::Result<void> state_decided;
};

// In order, for a struct: its generics, its container record, a wrapper's
// parameter without a container `via`, then each field: its record, and a
// field `via` beside a container one. For an enum: its generics, its
// container record, then each variant's record and a `via` on it, and that
// of each of its fields; without a container `via`, a `rejection` alone, or
// nothing. Any other item is refused first. Fills `plan` from `input`.
syntax::Result<void> check(const syntax::Item& item, Input& input, Trait trait, Plan& plan);

}  // namespace norvane::from_request
