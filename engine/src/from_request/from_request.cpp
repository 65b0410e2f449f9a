/*
 * Generates the Rust implementations of the two extractor traits for a struct or an enum, as token
 * streams filled in from quoted templates. `expand` picks the route by item kind. A struct has its
 * generics, container attributes and state type settled first, and then either extracts field by
 * field or runs one `via` extractor for the whole value; an enum has only the second route. The
 * generators fill an `ImplPieces`, which `extractor_impl` sets into the common frame. Errors
 * travel back as failed results, except an undecidable state type, which is rendered into an
 * implementation that is still produced.
 */
#include "from_request/from_request.hpp"

#include <string>
#include <utility>

#include "frame.hpp"
#include "syntax/build.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane::from_request {

using syntax::arg;
using syntax::Error;
using syntax::Ident;
using syntax::kCallSite;
using syntax::quote;
using syntax::quoted;
using syntax::Result;
using syntax::SpanId;
using syntax::TokenRange;
using syntax::tokens_of;
using syntax::TokenStream;

namespace {

TokenStream name_token(std::string_view text, SpanId span) {
  return TokenStream{syntax::ident_token(Ident{.text = text, .raw = false, .span = span})};
}

// Two types are the same candidate when they are written alike: the same
// tokens, whatever their spans, spacing and invisible groups.
bool written_alike(TokenRange a, TokenRange b) {
  // Steps over the open and close tokens of undelimited groups, leaving those of real brackets to
  // be compared. It may return `end`, so callers test for that before they dereference.
  auto skip = [](const syntax::Token* t, const syntax::Token* end) {
    while (t != end &&
           (t->kind == syntax::TokenKind::Open || t->kind == syntax::TokenKind::Close) &&
           t->delim == syntax::Delimiter::None) {
      ++t;
    }
    return t;
  };
  const syntax::Token* x = skip(a.begin, a.end);
  const syntax::Token* y = skip(b.begin, b.end);
  // Skipping again after each step keeps both pointers on tokens that count. `Db` and `crate::Db`
  // differ at their first token and so are not alike, even if they name one type.
  while (x != a.end && y != b.end) {
    if (x->kind != y->kind || x->delim != y->delim || x->raw != y->raw || x->str() != y->str()) {
      return false;
    }
    x = skip(x + 1, a.end);
    y = skip(y + 1, b.end);
  }
  // Both ranges must be used up: `Pool` against `Pool<u8>` agrees on the first token, but the
  // second range has tokens left, so the answer is false.
  return x == a.end && y == b.end;
}

// The span of a path: its first token's.
SpanId span_of(const syntax::Path& path) { return path.tokens.first_span(); }

// The pieces of one extractor implementation that differ between the
// generators; the frame around them is written once, in `extractor_impl`.
struct ImplPieces {
  // Comma-separated and without the angle brackets, which the frame writes; empty gives `impl<>`,
  // which Rust accepts.
  TokenStream impl_generics;
  // The state comes first, followed by the marker parameter where there is one.
  TokenStream trait_generics;
  TokenStream self_ty;     // the type implemented for
  TokenStream predicates;  // after `where`
  TokenStream rejection;   // `type Rejection = ...;`
  bool mut_req = false;    // the request parameter is rebuilt between fields
  TokenStream body;
};

// `#[::norvane::async_trait] impl<...> ::norvane::extract::«trait»<...> for
// ... where ... { type Rejection = ...; async fn ...(...) -> ... { body } }`,
// every token of its own at `span`.
TokenStream extractor_impl(Trait trait, SpanId span, const State& state, const ImplPieces& p) {
  const TokenStream trait_name = name_token(display(trait), span);
  const TokenStream state_ty = state.print();
  // The parameter names `req`, `parts` and `state` are a contract with the bodies, which refer to
  // them by name. Only `req` can need `mut`, since it is owned and assigned to again, while
  // `parts` arrives as a mutable reference.
  const TokenStream signature =
      trait == Trait::FromRequest
          ? quoted<
                "from_request(#mut_req req: ::norvane::http::Request<::norvane::body::Body>, "
                "state: &#state,)">(span,
                                    arg<"mut_req">(p.mut_req ? quoted<"mut">(span) : TokenStream{}),
                                    arg<"state">(state_ty))
          : quoted<
                "from_request_parts(parts: &mut ::norvane::http::request::Parts, "
                "state: &#state,)">(span, arg<"state">(state_ty));
  // Empty predicates leave a bare `where` before the brace, which Rust allows, so the frame needs
  // no second form without the clause.
  return quoted<
      "#[::norvane::async_trait] #[automatically_derived] "
      "impl<#impl_generics> ::norvane::extract::#trait<#trait_generics> for #self_ty "
      "where #predicates { "
      "type Rejection = #rejection; "
      "async fn #signature -> ::std::result::Result<Self, Self::Rejection> { #body } "
      "}">(span, arg<"impl_generics">(p.impl_generics), arg<"trait">(trait_name),
           arg<"trait_generics">(p.trait_generics), arg<"self_ty">(p.self_ty),
           arg<"predicates">(p.predicates), arg<"rejection">(p.rejection),
           arg<"signature">(signature), arg<"body">(p.body));
}

// The body of an implementation that runs another extractor whose value is
// a one-field tuple `«via»(«binding»)`, and hands back `«unwrap»`.
TokenStream run_via(Trait trait, SpanId span, const syntax::Path& via, const TokenStream& binding,
                    const TokenStream& unwrap, const TokenStream& map_err) {
  // One flag picks the function and its argument together, so that they match the signature
  // `extractor_impl` writes for the same trait.
  const bool whole = trait == Trait::FromRequest;
  // The call is the last expression of the async function and carries no `?`, so its mapped result
  // is what the function returns. With `Json` as `via` and `value` as both binding and unwrap, the
  // closure reads `|Json(value)| value`.
  return quoted<
      "::norvane::extract::#trait::#function(#input, state).await"
      ".map(|#via(#binding)| #unwrap).map_err(#map_err)">(
      span, arg<"trait">(name_token(display(trait), span)),
      arg<"function">(name_token(whole ? "from_request" : "from_request_parts", span)),
      arg<"input">(name_token(whole ? "req" : "parts", span)), arg<"via">(via.tokens),
      arg<"binding">(binding), arg<"unwrap">(unwrap), arg<"map_err">(map_err));
}

// A custom rejection converts with `From`; without one, failures become
// the framework's response.
TokenStream map_err_of(const std::optional<syntax::Path>& rejection) {
  // Gives the path of a function, not a call, because it is placed as the argument of `map_err`.
  return rejection ? quoted<"::std::convert::From::from">(kCallSite)
                   : quoted<"::norvane::response::IntoResponse::into_response">(kCallSite);
}

// Must stay in step with `map_err_of`: the type named here is the one its function has to produce.
TokenStream rejection_type_of(const std::optional<syntax::Path>& rejection) {
  return rejection ? tokens_of(*rejection) : quoted<"::norvane::response::Response">(kCallSite);
}

// Reads an element's `from_request` attributes, where a `via` has no place.
Result<void> refuse_via(const std::vector<syntax::Attribute>& attrs, const char* message) {
  // An attribute that cannot be read fails with its own error, ahead of the check for `via`. The
  // refusal itself points at the first half of the `via` record, not at the whole element.
  Result<FieldAttrs> read = field_attrs(attrs);
  if (!read) return syntax::fail(std::move(read.error()));
  const FieldAttrs record = std::move(*read);
  if (record.via) return syntax::fail(Error::at(record.via->first.span, message));
  return {};
}

}  // namespace

// ---- Trait and State ----

std::string_view display(Trait t) {
  // The text goes into error messages and, through `name_token`, into the generated code as the
  // trait's identifier, so it must be the exact Rust name.
  return t == Trait::FromRequest ? "FromRequest" : "FromRequestParts";
}

// Gives the name of an extra type parameter for FromRequest and nothing for FromRequestParts. It
// is declared on the impl and also passed to the trait, as in `impl<M> FromRequest<Db, M>`.
std::optional<TokenStream> via_marker_type(Trait t) {
  if (t != Trait::FromRequest) return std::nullopt;
  return name_token("M", kCallSite);
}

// The three factories tie the kind to what the tokens mean: for a custom state they are a type as
// written, otherwise the name of a type parameter.
State State::custom(TokenStream ty) { return {Kind::Custom, std::move(ty)}; }
State State::generic() { return {Kind::Generic, name_token("S", kCallSite)}; }
// Carries the same parameter as a generic state, so an impl written for an ambiguous state still
// has a well-formed signature.
State State::ambiguous() { return {Kind::Ambiguous, name_token("S", kCallSite)}; }

std::vector<TokenStream> State::impl_generics() const {
  // A concrete state type is not a parameter, so the impl must not declare it.
  if (kind_ == Kind::Custom) return {};
  return {ty_};
}

TokenStream State::trait_generics() const { return ty_; }

TokenStream State::bounds() const {
  // Only a declared parameter needs bounds. The text below ends in a comma, so it can be joined to
  // other predicates without a separator.
  if (kind_ == Kind::Custom) return {};
  return quoted<"#ty : ::std::marker::Send + ::std::marker::Sync ,">(kCallSite, arg<"ty">(ty_));
}

TokenStream State::print() const { return ty_; }

bool path_ident_is_state(const syntax::Path& path) {
  // Looks at the last segment alone, so `State` and `extract::State` both match, whatever
  // arguments follow; a path without segments does not match.
  return !path.segments.empty() && path.segments.back().ident.is("State");
}

// With a container `via` of `State`, the value pulled out of the wrapper is the item itself, so
// the item's own name is the state type.
std::optional<TokenStream> state_from_via(const Ident& name, const syntax::Path& via) {
  if (!path_ident_is_state(via)) return std::nullopt;
  return TokenStream{syntax::ident_token(name)};
}

std::vector<syntax::Type> infer_state_type_from_field_types(const syntax::Fields& fields) {
  std::vector<syntax::Type> types;
  types.reserve(fields.fields.size());
  for (const syntax::Field& f : fields.fields) types.push_back(f.ty);
  return infer_state_types(types);
}

std::vector<syntax::Type> infer_state_type_from_field_attributes(const syntax::Fields& fields) {
  std::vector<syntax::Type> out;
  for (const syntax::Field& f : fields.fields) {
    Result<FieldAttrs> read = field_attrs(f.attrs);
    // Unreadable attributes add no candidate and raise no error here; `extract_field` and
    // `refuse_via` read the attributes again and do return the error.
    if (!read) continue;
    const FieldAttrs attrs = std::move(*read);
    // Here the field's whole type is the state: a field of type `Db` with `via(State)` gives `Db`,
    // just as a field written `State<Db>` does by its type.
    if (attrs.via && path_ident_is_state(attrs.via->second)) out.push_back(f.ty);
  }
  return out;
}

State struct_state(const ContainerAttrs& attrs, const Ident& name, const syntax::Fields& fields) {
  // An explicit `state` attribute settles the matter, and nothing is inferred, even where field
  // types disagree with it.
  if (attrs.state) return State::custom(tokens_of(attrs.state->second));
  std::vector<TokenStream> candidates;
  auto add = [&](TokenStream ty) {
    for (const TokenStream& c : candidates) {
      // Repeats do not count as a conflict: two fields of `State<Db>` leave one candidate, while
      // `State<Db>` beside `State<Cache>` leaves two.
      if (written_alike(syntax::range_of(c), syntax::range_of(ty))) return;
    }
    candidates.push_back(std::move(ty));
  };
  for (const syntax::Type& t : infer_state_type_from_field_types(fields)) add(tokens_of(t));
  for (const syntax::Type& t : infer_state_type_from_field_attributes(fields)) {
    add(tokens_of(t));
  }
  // The struct's own name competes with the field candidates instead of overriding them, so a
  // different type found in a field makes the state ambiguous.
  if (attrs.via) {
    if (auto own = state_from_via(name, attrs.via->second)) add(std::move(*own));
  }
  // No candidate means that the impl can hold for any state, one fixes it, and more leave the
  // choice open, which `expand_struct` reports.
  switch (candidates.size()) {
    case 0:
      return State::generic();
    case 1:
      return State::custom(std::move(candidates.front()));
    default:
      return State::ambiguous();
  }
}

// Variants and their fields are not searched, so the result is a custom or a generic state and
// never an ambiguous one.
State enum_state(const ContainerAttrs& attrs, const Ident& name) {
  if (attrs.state) return State::custom(tokens_of(attrs.state->second));
  if (attrs.via) {
    if (auto own = state_from_via(name, attrs.via->second)) return State::custom(std::move(*own));
  }
  return State::generic();
}

// ---- Generics ----

Result<std::optional<Ident>> parse_single_generic_type_on_struct(const syntax::Generics& generics,
                                                                 const syntax::Fields& fields,
                                                                 Trait trait) {
  const std::string derive = "#[derive(" + std::string(display(trait)) + ")] ";
  // Tested before the parameters, so a struct with a `where` clause is refused even when it has no
  // generics.
  if (generics.where_clause) {
    return syntax::fail(Error::over(generics.where_clause->range(),
                                    derive + "doesn't support structs with `where` clauses"));
  }
  // An empty optional is a success that means there is no parameter to carry along; the callers
  // tell it apart from a failed result.
  if (generics.params.empty()) return std::nullopt;
  if (generics.params.size() > 1) {
    return syntax::fail(Error::over(generics.params_range(),
                                    derive + "only supports 0 or 1 generic type parameters"));
  }
  const syntax::GenericParam& param = generics.params.front();
  switch (param.kind) {
    case syntax::GenericParam::Kind::Lifetime:
      return syntax::fail(Error::over(
          param.tokens, derive + "doesn't support structs that are generic over lifetimes"));
    case syntax::GenericParam::Kind::Const:
      return syntax::fail(
          Error::over(param.tokens, derive + "doesn't support structs that have const generics"));
    case syntax::GenericParam::Kind::Type:
      break;
  }
  switch (fields.kind) {
    case syntax::Fields::Kind::Named:
      return syntax::fail(Error::over(
          fields.group_range(),
          derive + "doesn't support named fields for generic structs. Use a tuple struct instead"));
    // Without fields there is none whose type could be the parameter, so the struct goes on as if
    // it were not generic.
    case syntax::Fields::Kind::Unit:
      return std::nullopt;
    case syntax::Fields::Kind::Unnamed:
      break;
  }
  if (fields.fields.size() != 1) {
    return syntax::fail(Error::over(
        fields.group_range(),
        derive + "only supports generics on tuple structs that have exactly one field"));
  }
  const syntax::Type& ty = fields.fields.front().ty;
  const std::optional<syntax::Path> path = syntax::type_path(ty);
  if (!path) return syntax::fail(Error::over(ty.tokens, "Expected type path"));
  // The field must be the parameter itself, written as one plain segment: `T` passes, while
  // `Vec<T>`, `::T` and `m::T` do not.
  const bool bare = !path->leading_colon && path->segments.size() == 1 &&
                    path->segments.front().args_kind == syntax::PathSegment::Args::None;
  // Text and rawness both have to agree, so `r#T` does not match a parameter `T`; the spans play
  // no part.
  if (!bare || path->segments.front().ident.text != param.ident.text ||
      path->segments.front().ident.raw != param.ident.raw) {
    return syntax::fail(Error::over(
        ty.tokens,
        derive +
            "only supports generics on tuple structs that have exactly one field of the generic "
            "type"));
  }
  // The sole success that carries a name, and it guarantees a tuple struct with exactly one field
  // of that type. `impl_struct_by_extracting_all_at_once` relies on this when it rebuilds the
  // struct from one value.
  return param.ident;
}

// Meant for the route without `via`, where the impl is written for the bare struct name and has no
// place for a type parameter.
Result<void> error_on_generic_ident(const std::optional<Ident>& ident, Trait trait) {
  if (!ident) return {};
  return syntax::fail(Error::at(ident->span, "#[derive(" + std::string(display(trait)) +
                                                 ")] only supports generics when used with "
                                                 "#[from_request(via)]"));
}

// ---- Field by field ----

std::optional<syntax::Type> peel_option(const syntax::Type& ty) {
  return syntax::first_type_argument(ty, "Option", 1);
}

std::optional<syntax::Type> peel_result_ok(const syntax::Type& ty) {
  return syntax::first_type_argument(ty, "Result", 2);
}

bool has_no_fields(const syntax::Fields& fields) { return fields.fields.empty(); }

namespace {

// The function that turns the extractor's value into the field's value: a
// closure that takes the `via` wrapper apart, or the identity.
TokenStream into_inner(const std::optional<syntax::Path>& via, SpanId ty_span) {
  // Both results are function values, so `extract_field` can write `.map(f)` in every case; for
  // `Json` the closure is `|Json(inner)| inner`.
  if (via) return quoted<"|#via(inner)| inner">(span_of(*via), arg<"via">(via->tokens));
  return quoted<"::std::convert::identity">(ty_span);
}

// One field's initialiser, `«member»: { ... },`. `body` marks the field that
// receives the whole request under FromRequest.
Result<TokenStream> extract_field(const syntax::Field& field, std::uint32_t position, bool body,
                                  const std::optional<syntax::Path>& rejection, Trait trait) {
  Result<FieldAttrs> attrs = field_attrs(field.attrs);
  if (!attrs) return syntax::fail(std::move(attrs.error()));
  // Keeps only the path of the record and leaves `attrs->via` moved from, so later steps use this
  // local.
  const std::optional<syntax::Path> via = attr_parsing::second(std::move(attrs->via));
  // Tuple fields go by position, which Rust permits in `Self { 0: ..., 1: ... }`, so one
  // initialiser form serves named and unnamed fields.
  const TokenStream member = syntax::member(field, position);
  const SpanId ty_span = field.ty.tokens.first_span();
  const TokenStream f = into_inner(via, ty_span);

  TokenStream tail;
  // An optional field absorbs a failure: `.ok()` turns it into `None`, and the function goes on to
  // the next field.
  if (peel_option(field.ty)) {
    tail = quoted<".ok().map(#f)">(ty_span, arg<"f">(f));
  } else if (peel_result_ok(field.ty)) {
    // A `Result` field keeps the outcome as it is, error included, so there is neither a
    // conversion nor an early return.
    tail = quoted<".map(#f)">(ty_span, arg<"f">(f));
  } else {
    // The target type is spelled out because `?` applies a `From` conversion of its own, which
    // would leave the result of a bare `From::from` undetermined.
    const TokenStream e =
        rejection ? quoted<"<#rejection as ::std::convert::From<_>>::from">(
                        kCallSite, arg<"rejection">(rejection->tokens))
                  : quoted<"::norvane::response::IntoResponse::into_response">(kCallSite);
    tail = quoted<".map(#f).map_err(#e)?">(ty_span, arg<"f">(f), arg<"e">(e));
  }

  // True just for the fields of a FromRequest derive that come before the last; they need the
  // request split and joined again.
  const bool head_of_request = trait == Trait::FromRequest && !body;
  TokenStream call;
  // This call takes `req` by value, so no field after it could still use the request.
  if (body) {
    call = quoted<"::norvane::extract::FromRequest::from_request(req, state).await">(ty_span);
  } else if (head_of_request) {
    // `parts` is a local variable in this form and has to be borrowed, whereas the
    // FromRequestParts form below passes on a parameter that already is a mutable reference.
    call = quoted<
        "::norvane::extract::FromRequestParts::from_request_parts(&mut parts, state,).await">(
        ty_span);
  } else {
    call = quoted<"::norvane::extract::FromRequestParts::from_request_parts(parts, state,).await">(
        ty_span);
  }

  // Under FromRequest a head extractor sees the head alone; the request is
  // put back together for the next field.
  if (head_of_request) {
    // The value is bound before the request is rebuilt, because rebuilding moves `parts`, which
    // the call borrows. A `?` in the tail leaves the function first, and then the request is not
    // needed again. The assignment to `req` is why the parameter must be `mut`.
    return quoted<
        "#m: { let (mut parts, body) = req.into_parts(); let value = #call #tail; "
        "req = ::norvane::http::Request::from_parts(parts, body); value },">(
        ty_span, arg<"m">(member), arg<"call">(call), arg<"tail">(tail));
  }
  return quoted<"#m: { #call #tail },">(ty_span, arg<"m">(member), arg<"call">(call),
                                        arg<"tail">(tail));
}

// Every field's initialiser, in field order; under FromRequest the last
// field takes the body.
Result<TokenStream> extract_fields(const syntax::Fields& fields,
                                   const std::optional<syntax::Path>& rejection, Trait trait) {
  TokenStream out;
  const std::size_t n = fields.fields.size();
  for (std::size_t i = 0; i < n; ++i) {
    // With three fields, positions 0 and 1 read the head and position 2 takes the request; a
    // single field takes it at once. Rust evaluates initialisers in the order written, so the
    // consuming one runs last.
    const bool body = trait == Trait::FromRequest && i + 1 == n;
    Result<TokenStream> init =
        extract_field(fields.fields[i], static_cast<std::uint32_t>(i), body, rejection, trait);
    // The first field that fails ends the loop, and its error stands for the whole struct.
    if (!init) return init;
    out.append(*init);
  }
  return out;
}

}  // namespace

Result<TokenStream> impl_struct_by_extracting_each_field(
    const Ident& name, const syntax::Fields& fields, const std::optional<syntax::Path>& rejection,
    const State& state, Trait trait) {
  ImplPieces p;
  if (state.kind() == State::Kind::Ambiguous) {
    // `unimplemented!()` fits any return type, so the placeholder compiles and the state error
    // added by `expand_struct` is not joined by errors from the fields' extractors.
    p.body = quoted<"::std::unimplemented!()">(kCallSite);
  } else {
    Result<TokenStream> inits = extract_fields(fields, rejection, trait);
    if (!inits) return inits;
    // Each initialiser ends in its own comma, so they are placed together as they are; without
    // fields this becomes `Ok(Self { })`, which also builds a unit struct.
    p.body = quoted<"::std::result::Result::Ok(Self { #inits })">(kCallSite, arg<"inits">(*inits));
  }
  // Without fields nothing can fail.
  p.rejection = !rejection && has_no_fields(fields)
                    ? quoted<"::std::convert::Infallible">(kCallSite)
                    : rejection_type_of(rejection);
  p.impl_generics = syntax::separated(state.impl_generics(), ',', kCallSite);
  p.trait_generics = state.trait_generics();
  p.self_ty = TokenStream{syntax::ident_token(name)};
  p.predicates = state.bounds();
  // Needed for the assignments to `req` between fields; `extractor_impl` reads the flag only for
  // FromRequest, so it does nothing for the other trait.
  p.mut_req = true;
  return extractor_impl(trait, kCallSite, state, p);
}

// ---- Whole struct through another extractor ----

Result<TokenStream> impl_struct_by_extracting_all_at_once(
    const Ident& name, const syntax::Fields& fields, const syntax::Path& via,
    const std::optional<syntax::Path>& rejection, const std::optional<Ident>& generic,
    const State& state, Trait trait) {
  // One extractor supplies the entire value, so a `via` on a single field would never run; it is
  // refused instead of being ignored.
  for (const syntax::Field& f : fields.fields) {
    if (auto r = refuse_via(f.attrs,
                            "`#[from_request(via(...))]` on a field cannot be used together with "
                            "`#[from_request(...)]` on the container");
        !r) {
      return syntax::fail(std::move(r.error()));
    }
  }
  // Tokens built at this span make the Rust compiler report an unsuitable extractor at the path
  // the user wrote in `via`.
  const SpanId span = span_of(via);
  // Both conditions must hold: a `State` path in `via` and the FromRequest trait. Otherwise the
  // impl has no marker.
  const std::optional<TokenStream> marker =
      path_ident_is_state(via) ? via_marker_type(trait) : std::nullopt;

  // The order is marker, state parameter, then `T`. A struct `Db` with `via(State)` under
  // FromRequest has a custom state and declares just `M`; a generic struct with `via(Json)` and no
  // known state declares `S, T`.
  std::vector<TokenStream> impl_generics;
  if (marker) impl_generics.push_back(*marker);
  for (TokenStream& g : state.impl_generics()) impl_generics.push_back(std::move(g));
  if (generic) impl_generics.push_back(name_token("T", kCallSite));
  // Only the state and the marker are arguments of the trait, so the first example gives
  // `FromRequest<Db, M>` and the second `FromRequest<S>`.
  std::vector<TokenStream> trait_args{state.trait_generics()};
  if (marker) trait_args.push_back(*marker);
  const TokenStream trait_generics = syntax::separated(trait_args, ',', kCallSite);

  // A generic struct has the extractor produce its field and wraps that afterwards; any other
  // struct has it produce the struct itself.
  const TokenStream via_arg = name_token(generic ? "T" : "Self", kCallSite);
  const TokenStream trait_name = name_token(display(trait), kCallSite);
  TokenStream predicates = quoted<"#via<#via_arg> : ::norvane::extract::#trait<#trait_generics>,">(
      span, arg<"via">(via.tokens), arg<"via_arg">(via_arg),
      arg<"trait">(name_token(display(trait), span)), arg<"trait_generics">(trait_generics));
  // States what the body relies on: `map_err` calls `From::from` on the inner extractor's
  // rejection, so the custom type must be convertible from exactly that one. The template is
  // appended to the predicates already there.
  if (rejection) {
    quote<
        "#rejection : ::std::convert::From<<#via<#via_arg> as "
        "::norvane::extract::#trait<#trait_generics>>::Rejection>,">(
        predicates, kCallSite, arg<"rejection">(rejection->tokens), arg<"via">(via.tokens),
        arg<"via_arg">(via_arg), arg<"trait">(trait_name), arg<"trait_generics">(trait_generics));
  }
  predicates.append(state.bounds());

  ImplPieces p;
  p.impl_generics = syntax::separated(impl_generics, ',', kCallSite);
  p.trait_generics = trait_generics;
  p.self_ty = TokenStream{syntax::ident_token(name)};
  // The impl is for `Wrapper<T>` in the generic case, so the `T` declared above is used by the
  // type as well as by the bounds.
  if (generic) quote<"<T>">(p.self_ty, kCallSite);
  p.predicates = std::move(predicates);
  p.rejection = rejection_type_of(rejection);
  const TokenStream value = name_token("value", kCallSite);
  // For a generic struct the closure reads `|Json(value)| Wrapper(value)`; the constructor call
  // works because the generics check admitted only a single tuple field.
  const TokenStream unwrap =
      generic ? quoted<"#name(value)">(kCallSite, arg<"name">(syntax::ident_token(name))) : value;
  p.body = run_via(trait, span, via, name_token("value", span), unwrap, map_err_of(rejection));
  return extractor_impl(trait, span, state, p);
}

// ---- Enum through another extractor ----

Result<TokenStream> impl_enum_by_extracting_all_at_once(
    const Ident& name, const std::vector<syntax::Variant>& variants, const syntax::Path& via,
    const std::optional<syntax::Path>& rejection, const State& state, Trait trait) {
  // Variants and the fields inside them are both checked before anything is written, in source
  // order, and the first refusal or unreadable attribute is returned.
  for (const syntax::Variant& v : variants) {
    if (auto r = refuse_via(v.attrs, "`#[from_request(via(...))]` cannot be used on variants");
        !r) {
      return syntax::fail(std::move(r.error()));
    }
    for (const syntax::Field& f : v.fields.fields) {
      if (auto r =
              refuse_via(f.attrs, "`#[from_request(via(...))]` cannot be used inside variants");
          !r) {
        return syntax::fail(std::move(r.error()));
      }
    }
  }
  const SpanId span = span_of(via);
  const TokenStream inner = name_token("inner", span);
  ImplPieces p;
  p.impl_generics = syntax::separated(state.impl_generics(), ',', kCallSite);
  p.trait_generics = state.trait_generics();
  p.self_ty = TokenStream{syntax::ident_token(name)};
  p.predicates = state.bounds();
  p.rejection = rejection_type_of(rejection);
  // The extractor already yields the finished enum, so the same identifier serves as the binding
  // and as the result, as in `|Json(inner)| inner`.
  p.body = run_via(trait, span, via, inner, inner, map_err_of(rejection));
  return extractor_impl(trait, span, state, p);
}

// ---- Dispatch ----

namespace {

Result<TokenStream> expand_struct(const syntax::Item& item, Trait trait) {
  // Generics are judged before the attributes are read, so if both are at fault the error about
  // generics is the one reported.
  Result<std::optional<Ident>> generic =
      parse_single_generic_type_on_struct(item.generics, item.fields, trait);
  if (!generic) return syntax::fail(std::move(generic.error()));
  Result<ContainerAttrs> read = container_attrs(item.attrs);
  if (!read) return syntax::fail(std::move(read.error()));
  ContainerAttrs attrs = std::move(*read);
  const State state = struct_state(attrs, item.ident, item.fields);
  // Moves the rejection out of the record; from here on only `attrs.via` is read from it.
  const std::optional<syntax::Path> rejection = attr_parsing::second(std::move(attrs.rejection));

  Result<TokenStream> out = fail(Error{});
  if (!attrs.via) {
    // The parameter passed the shape check above, but without `via` it is still refused.
    if (auto r = error_on_generic_ident(*generic, trait); !r) {
      return syntax::fail(std::move(r.error()));
    }
    out = impl_struct_by_extracting_each_field(item.ident, item.fields, rejection, state, trait);
  } else {
    out = impl_struct_by_extracting_all_at_once(item.ident, item.fields, attrs.via->second,
                                                rejection, *generic, state, trait);
  }
  // Added only to a successful expansion. The impl stays in the output beside the error, so code
  // that needs the trait does not set off further errors about a missing implementation.
  if (out && state.kind() == State::Kind::Ambiguous) {
    render_error(*out, Error::at(kCallSite,
                                 "can't infer state type, please add "
                                 "`#[from_request(state(MyStateType))]` attribute"));
  }
  return out;
}

Result<TokenStream> expand_enum(const syntax::Item& item, Trait trait) {
  // Type parameters and a `where` clause share this text and differ only in the span that is
  // marked.
  const std::string msg =
      "`#[derive(" + std::string(display(trait)) + ")]` on enums don't support generics";
  if (!item.generics.params.empty()) {
    return syntax::fail(Error::over(item.generics.params_range(), msg));
  }
  if (item.generics.where_clause) {
    return syntax::fail(Error::over(item.generics.where_clause->range(), msg));
  }
  Result<ContainerAttrs> read = container_attrs(item.attrs);
  if (!read) return syntax::fail(std::move(read.error()));
  ContainerAttrs attrs = std::move(*read);
  const State state = enum_state(attrs, item.ident);
  if (attrs.via) {
    return impl_enum_by_extracting_all_at_once(item.ident, item.variants, attrs.via->second,
                                               attr_parsing::second(std::move(attrs.rejection)),
                                               state, trait);
  }
  // Reached only when there is no `via`: a lone `rejection` gets the more precise message, and the
  // general one below covers the rest.
  if (attrs.rejection) {
    return syntax::fail(
        Error::at(attrs.rejection->first.span, "cannot use `rejection` without `via`"));
  }
  return syntax::fail(Error::at(kCallSite, "missing `#[from_request(via(...))]`"));
}

}  // namespace

Result<TokenStream> expand(const syntax::Item& item, Trait trait) {
  switch (item.kind) {
    case syntax::Item::Kind::Struct:
      return expand_struct(item, trait);
    case syntax::Item::Kind::Enum:
      return expand_enum(item, trait);
    // Unions and other items leave the switch for the common error, which spans the whole item.
    case syntax::Item::Kind::Union:
    case syntax::Item::Kind::Other:
      break;
  }
  return syntax::fail(Error::over(item.tokens, "expected `struct` or `enum`"));
}

}  // namespace norvane::from_request
