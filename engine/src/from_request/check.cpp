// The refusals of the request derives, in the order they are reported, and
// what they decide before writing: the generator, the state type, the
// generics they accept and the kinds of fields.
#include "from_request/check.hpp"

#include <utility>

#include "syntax/build.hpp"
#include "syntax/parse.hpp"

namespace norvane::from_request {

using syntax::Diag;
using syntax::Error;
using syntax::Ident;
using syntax::kCallSite;
using syntax::message;
using syntax::name_token;
using syntax::Result;
using syntax::tokens_of;
using syntax::TokenStream;

namespace {

// The `T` of every type written `State<T>` (the last path segment `State`
// with exactly one argument, a type), in order; every other type gives
// nothing.
syntax::List<syntax::Type> infer_state_types(const syntax::List<syntax::Type>& types) {
  syntax::List<syntax::Type> out;
  for (const syntax::Type& ty : types) {
    if (auto inner = syntax::first_type_argument(ty, "State", 1)) out.push_back(*inner);
  }
  return out;
}

// The item's own name, when it is extracted whole through `State`.
syntax::Optional<TokenStream> state_from_via(const Ident& name, const syntax::Path& via) {
  if (!path_ident_is_state(via)) return syntax::kNone;
  return TokenStream{syntax::item_name(name)};
}

// The `T` of every `State<T>` field, in field order.
syntax::List<syntax::Type> infer_state_type_from_field_types(const syntax::Fields& fields) {
  syntax::List<syntax::Type> types;
  types.reserve(fields.fields.size());
  for (const syntax::Field& f : fields.fields) types.push_back(f.ty);
  return infer_state_types(types);
}

// The type of every field marked `#[from_request(via(State))]`; fields whose
// attributes cannot be read say nothing here.
syntax::List<syntax::Type> infer_state_type_from_field_attributes(
    const syntax::List<FieldInput>& fields) {
  syntax::List<syntax::Type> out;
  for (const FieldInput& f : fields) {
    if (!f.attrs) continue;
    const FieldAttrs& attrs = *f.attrs;
    if (attrs.via && path_ident_is_state(attrs.via->value)) out.push_back(f.field->ty);
  }
  return out;
}

// Points `out` at the struct's one type parameter, with its bounds, when it
// is a one-field wrapper `W<T>(T)`, and leaves it null for a struct with no
// generics (or no fields); every other generic shape is refused.
Result<void> parse_single_generic_type_on_struct(const syntax::Generics& generics,
                                                 const syntax::Fields& fields, Trait trait,
                                                 const syntax::GenericParam*& out) {
  const syntax::Str derive = display(trait);
  if (generics.where_clause) {
    return syntax::fail(
        Error::over(generics.where_clause->range(), message(Diag::WhereClause, derive)));
  }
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
      return {};
    case syntax::Fields::Kind::Unnamed:
      break;
  }
  if (fields.fields.size() != 1) {
    return syntax::fail(
        Error::over(fields.group_range(), message(Diag::GenericFieldCount, derive)));
  }
  const syntax::Type& ty = fields.fields.front().ty;
  syntax::NodeStore store;
  const syntax::Optional<syntax::Path> path = syntax::type_path(ty, store.arena());
  if (!path) return syntax::fail(Error::over(ty.tokens, message(Diag::ExpectedTypePath)));
  const bool bare = !path->leading_colon && path->segments.size() == 1 &&
                    path->segments.front().args_kind == syntax::PathSegment::Args::None;
  if (!bare || path->segments.front().ident.text != param.ident.text ||
      path->segments.front().ident.raw != param.ident.raw) {
    return syntax::fail(Error::over(ty.tokens, message(Diag::GenericFieldType, derive)));
  }
  out = &param;
  return {};
}

// Refuses a wrapper's type parameter (when there is one) where no container
// `via` is given.
Result<void> error_on_generic_ident(const syntax::GenericParam* param, Trait trait) {
  if (param == nullptr) return {};
  return syntax::fail(
      Error::at(param->ident.span, message(Diag::GenericsWithoutVia, display(trait))));
}

// An element's `from_request` record, where a `via` has no place.
Result<void> refuse_via(const Result<FieldAttrs>& record, syntax::Row<0> refusal) {
  if (!record) return syntax::fail(record.error());
  const FieldAttrs& attrs = *record;
  if (attrs.via) return syntax::fail(Error::at(attrs.via->span, message(refusal)));
  return {};
}

Result<void> check_struct(const syntax::Item& item, Input& input, Trait trait, Plan& plan) {
  const syntax::GenericParam* generic = nullptr;
  if (auto r = parse_single_generic_type_on_struct(item.generics, item.fields, trait, generic);
      !r) {
    return r;
  }
  if (!input.container) return syntax::fail(std::move(input.container.error()));
  const ContainerAttrs& attrs = *input.container;
  plan.state = struct_state(attrs, item.ident, item.fields, input.fields);
  plan.via = attr_parsing::second(attrs.via);
  plan.rejection = attr_parsing::second(attrs.rejection);
  const bool ambiguous = plan.state.kind() == State::Kind::Ambiguous;
  if (!attrs.via) {
    if (auto r = error_on_generic_ident(generic, trait); !r) return r;
    // An ambiguous state writes no field's extraction, and reads no field.
    if (!ambiguous) {
      for (FieldInput& f : input.fields) {
        if (!f.attrs) return syntax::fail(std::move(f.attrs.error()));
      }
      plan.fields = std::move(input.fields);
    }
  } else {
    for (const FieldInput& f : input.fields) {
      if (auto r = refuse_via(f.attrs, Diag::FieldViaWithContainerVia); !r) return r;
    }
    plan.generator = Plan::Generator::WholeStruct;
    plan.generic = generic;
  }
  if (ambiguous)
    plan.state_decided = syntax::fail(Error::at(kCallSite, message(Diag::AmbiguousState)));
  return {};
}

Result<void> check_enum(const syntax::Item& item, Input& input, Trait trait, Plan& plan) {
  if (!item.generics.params.empty()) {
    return syntax::fail(
        Error::over(item.generics.params_range(), message(Diag::EnumGenerics, display(trait))));
  }
  if (item.generics.where_clause) {
    return syntax::fail(Error::over(item.generics.where_clause->range(),
                                    message(Diag::EnumGenerics, display(trait))));
  }
  if (!input.container) return syntax::fail(std::move(input.container.error()));
  const ContainerAttrs& attrs = *input.container;
  if (!attrs.via) {
    if (attrs.rejection) {
      return syntax::fail(Error::at(attrs.rejection->span, message(Diag::RejectionWithoutVia)));
    }
    return syntax::fail(Error::at(kCallSite, message(Diag::MissingVia)));
  }
  for (const VariantInput& v : input.variants) {
    if (auto r = refuse_via(v.attrs, Diag::ViaOnVariant); !r) return r;
    for (const FieldInput& f : v.fields) {
      if (auto r = refuse_via(f.attrs, Diag::ViaInsideVariant); !r) return r;
    }
  }
  plan.generator = Plan::Generator::WholeEnum;
  plan.state = enum_state(attrs, item.ident);
  plan.via = attrs.via->value;
  plan.rejection = attr_parsing::second(attrs.rejection);
  return {};
}

}  // namespace

syntax::Str display(Trait t) { return derive_entry(t).name; }

State State::custom(TokenStream ty) { return {Kind::Custom, std::move(ty)}; }
State State::generic() { return {Kind::Generic, name_token("S", kCallSite)}; }
State State::ambiguous() { return {Kind::Ambiguous, name_token("S", kCallSite)}; }

bool path_ident_is_state(const syntax::Path& path) {
  return !path.segments.empty() && path.segments.back().ident.is("State");
}

State struct_state(const ContainerAttrs& attrs, const Ident& name, const syntax::Fields& fields,
                   const syntax::List<FieldInput>& records) {
  if (attrs.state) return State::custom(tokens_of(attrs.state->value));
  syntax::List<TokenStream> candidates;
  auto add = [&](TokenStream ty) {
    // Two distinct candidates already make the state ambiguous; comparing
    // every later one with all before it would cost the square of the fields.
    if (candidates.size() == 2) return;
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
    if (auto own = state_from_via(name, attrs.via->value)) return State::custom(std::move(*own));
  }
  return State::generic();
}

syntax::Optional<syntax::Type> peel_option(const syntax::Type& ty) {
  return syntax::first_type_argument(ty, "Option", 1);
}

syntax::Optional<syntax::Type> peel_result_ok(const syntax::Type& ty) {
  return syntax::first_type_argument(ty, "Result", 2);
}

Result<void> check(const syntax::Item& item, Input& input, Trait trait, Plan& plan) {
  switch (item.kind) {
    case syntax::Item::Kind::Struct:
      return check_struct(item, input, trait, plan);
    case syntax::Item::Kind::Enum:
      return check_enum(item, input, trait, plan);
    case syntax::Item::Kind::Union:
    case syntax::Item::Kind::Other:
      break;
  }
  return syntax::fail(Error::over(item.tokens, message(Diag::ExpectedStructOrEnum)));
}

}  // namespace norvane::from_request
