// The parts of the request derives: the state type, the rules decided
// before writing, and three generators (field by field, a whole struct
// through another extractor, an enum through another extractor).
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "from_request/attr.hpp"
#include "from_request/from_request.hpp"
#include "from_request/input.hpp"
#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/optional.hpp"
#include "syntax/token.hpp"

namespace norvane::from_request {

// "FromRequest", "FromRequestParts": what messages and the generated code
// call it, the derive's name.
std::string_view display(Trait t);
// `M` for FromRequest (the marker that tells its implementations apart),
// nothing for FromRequestParts.
syntax::Optional<syntax::TokenStream> via_marker_type(Trait t);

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
  [[nodiscard]] std::vector<syntax::TokenStream> impl_generics() const;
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
// The item's own name, when it is extracted whole through `State`.
syntax::Optional<syntax::TokenStream> state_from_via(const syntax::Ident& name,
                                                     const syntax::Path& via);
// The `T` of every `State<T>` field, in field order.
std::vector<syntax::Type> infer_state_type_from_field_types(const syntax::Fields& fields);
// The type of every field marked `#[from_request(via(State))]`; fields whose
// attributes cannot be read say nothing here.
std::vector<syntax::Type> infer_state_type_from_field_attributes(
    const std::vector<FieldInput>& fields);
State struct_state(const ContainerAttrs& attrs, const syntax::Ident& name,
                   const syntax::Fields& fields, const std::vector<FieldInput>& records);
State enum_state(const ContainerAttrs& attrs, const syntax::Ident& name);

// Points `out` at the struct's one type parameter, with its bounds, when it
// is a one-field wrapper `W<T>(T)`, and leaves it null for a struct with no
// generics (or no fields); every other generic shape is refused.
syntax::Result<void> parse_single_generic_type_on_struct(const syntax::Generics& generics,
                                                         const syntax::Fields& fields, Trait trait,
                                                         const syntax::GenericParam*& out);
// Refuses a wrapper's type parameter (when there is one) where no container
// `via` is given.
syntax::Result<void> error_on_generic_ident(const syntax::GenericParam* param, Trait trait);

// The field kinds: `Option<T>` and `Result<T, E>` give their `T`.
syntax::Optional<syntax::Type> peel_option(const syntax::Type& ty);
syntax::Optional<syntax::Type> peel_result_ok(const syntax::Type& ty);
syntax::Result<syntax::TokenStream> impl_struct_by_extracting_each_field(
    const syntax::Ident& name, const std::vector<FieldInput>& fields,
    const syntax::Optional<syntax::Path>& rejection, const State& state, Trait trait);
syntax::Result<syntax::TokenStream> impl_struct_by_extracting_all_at_once(
    const syntax::Ident& name, const std::vector<FieldInput>& fields, const syntax::Path& via,
    const syntax::Optional<syntax::Path>& rejection, const syntax::GenericParam* generic,
    const State& state, Trait trait);
syntax::Result<syntax::TokenStream> impl_enum_by_extracting_all_at_once(
    const syntax::Ident& name, const std::vector<VariantInput>& variants, const syntax::Path& via,
    const syntax::Optional<syntax::Path>& rejection, const State& state, Trait trait);

}  // namespace norvane::from_request
