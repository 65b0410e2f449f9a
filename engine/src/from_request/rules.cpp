// What the request derives decide before they write: the state type, the
// generics they accept, and the kinds of fields.
#include "from_request/internals.hpp"

#include <string>
#include <utility>

#include "syntax/build.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane::from_request {

using syntax::Diag;
using syntax::Error;
using syntax::Ident;
using syntax::kCallSite;
using syntax::message;
using syntax::name_token;
using syntax::quoted;
using syntax::Result;
using syntax::tokens_of;
using syntax::TokenStream;

namespace {

// The `T` of every type written `State<T>` (the last path segment `State`
// with exactly one argument, a type), in order; every other type gives
// nothing.
std::vector<syntax::Type> infer_state_types(const std::vector<syntax::Type>& types) {
  std::vector<syntax::Type> out;
  for (const syntax::Type& ty : types) {
    // `State<Db>` gives `Db`; duplicates are kept here, since `struct_state` sorts them out.
    if (auto inner = syntax::first_type_argument(ty, "State", 1)) out.push_back(*inner);
  }
  return out;
}

}  // namespace

// ---- Trait and State ----

std::string_view display(Trait t) {
  // Also the name put into the diagnostics below, where it tells the user which derive was
  // refused.
  return t == Trait::FromRequest ? "FromRequest" : "FromRequestParts";
}

syntax::Optional<TokenStream> via_marker_type(Trait t) {
  // Only FromRequest gets the extra parameter; an empty result tells the caller to declare none.
  if (t != Trait::FromRequest) return syntax::kNone;
  return name_token("M", kCallSite);
}

State State::custom(TokenStream ty) { return {Kind::Custom, std::move(ty)}; }
State State::generic() { return {Kind::Generic, name_token("S", kCallSite)}; }
// Shares the parameter name with the generic state and differs only in kind, so bounds and
// generics come out the same for both.
State State::ambiguous() { return {Kind::Ambiguous, name_token("S", kCallSite)}; }

std::vector<TokenStream> State::impl_generics() const {
  // Declares the parameter `S`, or nothing when the state is a concrete type.
  if (kind_ == Kind::Custom) return {};
  return {ty_};
}

TokenStream State::trait_generics() const { return ty_; }

TokenStream State::bounds() const {
  if (kind_ == Kind::Custom) return {};
  return quoted(kCallSite, "#ty : ::std::marker::Send + ::std::marker::Sync ,", {arg("ty", ty_)});
}

TokenStream State::print() const { return ty_; }

State State::with_parameter(TokenStream param) const {
  // Renames the parameter of a generic or ambiguous state and keeps its kind. A custom state names
  // a real type, which must not be replaced, so it comes back unchanged.
  if (kind_ == Kind::Custom) return *this;
  return {kind_, std::move(param)};
}

bool path_ident_is_state(const syntax::Path& path) {
  // Only the final segment counts, so a qualified path ending in `State` matches as well; the
  // emptiness test guards `back()`.
  return !path.segments.empty() && path.segments.back().ident.is("State");
}

syntax::Optional<TokenStream> state_from_via(const Ident& name, const syntax::Path& via) {
  if (!path_ident_is_state(via)) return syntax::kNone;
  // `via(State)` on the container makes the item its own state.
  return TokenStream{syntax::item_name(name)};
}

std::vector<syntax::Type> infer_state_type_from_field_types(const syntax::Fields& fields) {
  std::vector<syntax::Type> types;
  types.reserve(fields.fields.size());
  for (const syntax::Field& f : fields.fields) types.push_back(f.ty);
  return infer_state_types(types);
}

std::vector<syntax::Type> infer_state_type_from_field_attributes(
    const std::vector<FieldInput>& fields) {
  std::vector<syntax::Type> out;
  for (const FieldInput& f : fields) {
    // A failed record is passed over without an error; it stays in the input for a later check to
    // report.
    if (!f.attrs) continue;
    const FieldAttrs& attrs = *f.attrs;
    // The field type itself is the state here, not an argument inside it, because the `State`
    // wrapper stands in the attribute.
    if (attrs.via && path_ident_is_state(attrs.via->value)) out.push_back(f.field->ty);
  }
  return out;
}

State struct_state(const ContainerAttrs& attrs, const Ident& name, const syntax::Fields& fields,
                   const std::vector<FieldInput>& records) {
  // An explicit state type ends the search before any field is looked at.
  if (attrs.state) return State::custom(tokens_of(attrs.state->value));
  std::vector<TokenStream> candidates;
  auto add = [&](TokenStream ty) {
    // Two distinct candidates already make the state ambiguous; comparing
    // every later one with all before it would cost the square of the fields.
    if (candidates.size() == 2) return;
    // Compares spelling, not meaning: `Db` twice is one candidate, `Db` and `crate::Db` are two.
    for (const TokenStream& c : candidates) {
      if (syntax::written_alike(syntax::range_of(c), syntax::range_of(ty))) return;
    }
    candidates.push_back(std::move(ty));
  };
  for (const syntax::Type& t : infer_state_type_from_field_types(fields)) add(tokens_of(t));
  for (const syntax::Type& t : infer_state_type_from_field_attributes(records)) {
    add(tokens_of(t));
  }
  if (attrs.via) {
    if (auto own = state_from_via(name, attrs.via->value)) add(std::move(*own));
  }
  // The cap in `add` holds the count to 0, 1 or 2, so the default branch stands for two or more
  // different types.
  switch (candidates.size()) {
    case 0:
      return State::generic();
    case 1:
      return State::custom(std::move(candidates.front()));
    default:
      return State::ambiguous();
  }
}

State enum_state(const ContainerAttrs& attrs, const Ident& name) {
  if (attrs.state) return State::custom(tokens_of(attrs.state->value));
  if (attrs.via) {
    // Nothing competes with the enum's own name, so it becomes the state directly, where a struct
    // would add it as one more candidate.
    if (auto own = state_from_via(name, attrs.via->value)) return State::custom(std::move(*own));
  }
  return State::generic();
}

// ---- Generics ----

Result<void> parse_single_generic_type_on_struct(const syntax::Generics& generics,
                                                 const syntax::Fields& fields, Trait trait,
                                                 const syntax::GenericParam*& out) {
  const std::string_view derive = display(trait);
  // Comes first, so the clause is refused with or without parameters.
  if (generics.where_clause) {
    return syntax::fail(
        Error::over(generics.where_clause->range(), message(Diag::WhereClause, derive)));
  }
  // Success without touching `out`. The caller has to set it to null beforehand to be able to tell
  // that there is no parameter.
  if (generics.params.empty()) return {};
  if (generics.params.size() > 1) {
    return syntax::fail(
        Error::over(generics.params_range(), message(Diag::TooManyGenerics, derive)));
  }
  const syntax::GenericParam& param = generics.params.front();
  switch (param.kind) {
    case syntax::GenericParam::Kind::Lifetime:
      return syntax::fail(Error::over(param.tokens, message(Diag::LifetimeGenerics, derive)));
    case syntax::GenericParam::Kind::Const:
      return syntax::fail(Error::over(param.tokens, message(Diag::ConstGenerics, derive)));
    case syntax::GenericParam::Kind::Type:
      break;
  }
  switch (fields.kind) {
    case syntax::Fields::Kind::Named:
      return syntax::fail(
          Error::over(fields.group_range(), message(Diag::GenericNamedFields, derive)));
    case syntax::Fields::Kind::Unit:
      // A unit struct has no field to match the parameter against, so it too succeeds with `out`
      // left alone.
      return {};
    case syntax::Fields::Kind::Unnamed:
      break;
  }
  if (fields.fields.size() != 1) {
    return syntax::fail(
        Error::over(fields.group_range(), message(Diag::GenericFieldCount, derive)));
  }
  const syntax::Type& ty = fields.fields.front().ty;
  // Backs the parsed path and must live as long as `path` is read. Nothing from it leaves the
  // function.
  syntax::NodeStore store;
  const syntax::Optional<syntax::Path> path = syntax::type_path(ty, store.arena());
  if (!path) return syntax::fail(Error::over(ty.tokens, message(Diag::ExpectedTypePath)));
  // Accepts a lone identifier: `T` is bare, while `Option<T>` and `m::T` are not.
  const bool bare = !path->leading_colon && path->segments.size() == 1 &&
                    path->segments.front().args_kind == syntax::PathSegment::Args::None;
  // `bare` is tested first, which guarantees the one segment that `front()` reads.
  if (!bare || path->segments.front().ident.text != param.ident.text ||
      path->segments.front().ident.raw != param.ident.raw) {
    return syntax::fail(Error::over(ty.tokens, message(Diag::GenericFieldType, derive)));
  }
  // Points into `generics.params`, so it is valid only while the item's generics are.
  out = &param;
  return {};
}

Result<void> error_on_generic_ident(const syntax::GenericParam* param, Trait trait) {
  // Null means no generic parameter was found, so there is nothing to refuse.
  if (param == nullptr) return {};
  return syntax::fail(
      Error::at(param->ident.span, message(Diag::GenericsWithoutVia, display(trait))));
}

// ---- Field by field ----

syntax::Optional<syntax::Type> peel_option(const syntax::Type& ty) {
  // The 1 is the number of arguments the type must be written with.
  return syntax::first_type_argument(ty, "Option", 1);
}

syntax::Optional<syntax::Type> peel_result_ok(const syntax::Type& ty) {
  // Two arguments are asked for, so an alias written `Result<T>` is treated as an ordinary type.
  return syntax::first_type_argument(ty, "Result", 2);
}

}  // namespace norvane::from_request
