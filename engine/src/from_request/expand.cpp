#include "from_request/check.hpp"

#include <utility>

#include "syntax/build.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane::from_request {

using syntax::arg;
using syntax::Ident;
using syntax::InputNames;
using syntax::kCallSite;
using syntax::name_token;
using syntax::quote;
using syntax::quoted;
using syntax::Result;
using syntax::SpanId;
using syntax::tokens_of;
using syntax::TokenStream;

namespace {

// The span of a path: its first token's, inside the invisible groups that a
// macro's fragment leaves around it.
SpanId span_of(const syntax::Path& path) {
  return syntax::inside_invisible(path.tokens).first_span();
}

// `M` for FromRequest (the marker that tells its implementations apart),
// nothing for FromRequestParts.
syntax::Optional<TokenStream> via_marker_type(Trait t) {
  if (t != Trait::FromRequest) return syntax::kNone;
  return name_token("M", kCallSite);
}

// The pieces of one extractor implementation that differ between the
// generators; the frame around them is written once, in `extractor_impl`.
struct ImplPieces {
  TokenStream impl_generics;
  TokenStream trait_generics;
  TokenStream self_ty;     // the type implemented for: the item's name (`item_name`), ...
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
  const TokenStream signature =
      trait == Trait::FromRequest
          ? quoted(span,
                   "from_request(#mut_req req: ::norvane::http::Request<::norvane::body::Body>, "
                   "state: &#state,)",
                   {arg("mut_req", p.mut_req ? quoted(span, "mut") : TokenStream{}),
                    arg("state", state_ty)})
          : quoted(span,
                   "from_request_parts(parts: &mut ::norvane::http::request::Parts, "
                   "state: &#state,)",
                   {arg("state", state_ty)});
  const TokenStream allow = syntax::allow_deprecated(p.self_ty[0]);
  return quoted(span,
                "#allow #[::norvane::async_trait] #[automatically_derived] "
                "impl<#impl_generics> ::norvane::extract::#trait<#trait_generics> for #self_ty "
                "where #predicates { "
                "type Rejection = #rejection; "
                "async fn #signature -> ::std::result::Result<Self, Self::Rejection> { #body } "
                "}",
                {arg("impl_generics", p.impl_generics), arg("trait", trait_name),
                 arg("trait_generics", p.trait_generics), arg("self_ty", p.self_ty),
                 arg("predicates", p.predicates), arg("rejection", p.rejection),
                 arg("signature", signature), arg("body", p.body), arg("allow", allow)});
}

// The body of an implementation that runs another extractor whose value is
// a one-field tuple `«via»(«binding»)`, and hands back `«unwrap»`.
TokenStream run_via(Trait trait, SpanId span, const syntax::Path& via, const TokenStream& binding,
                    const TokenStream& unwrap, const TokenStream& map_err) {
  const bool whole = trait == Trait::FromRequest;
  return quoted(span,
                "::norvane::extract::#trait::#function(#input, state).await"
                ".map(|#via(#binding)| #unwrap).map_err(#map_err)",
                {arg("trait", name_token(display(trait), span)),
                 arg("function", name_token(whole ? "from_request" : "from_request_parts", span)),
                 arg("input", name_token(whole ? "req" : "parts", span)), arg("via", via.tokens),
                 arg("binding", binding), arg("unwrap", unwrap), arg("map_err", map_err)});
}

// A custom rejection converts with `From`; without one, failures become
// the framework's response.
TokenStream map_err_of(const syntax::Optional<syntax::Path>& rejection) {
  return rejection ? quoted(kCallSite, "::std::convert::From::from")
                   : quoted(kCallSite, "::norvane::response::IntoResponse::into_response");
}

TokenStream rejection_type_of(const syntax::Optional<syntax::Path>& rejection) {
  return rejection ? tokens_of(*rejection) : quoted(kCallSite, "::norvane::response::Response");
}

// What every generator writes from its input: the item's name, the via and
// rejection paths and a custom state type (whose tokens `custom` holds).
InputNames written_names(const Ident& name, const syntax::Path* via,
                         const syntax::Optional<syntax::Path>& rejection,
                         const TokenStream& custom) {
  InputNames names;
  names.add(name);
  if (via != nullptr) names.add(via->tokens);
  if (rejection) names.add(rejection->tokens);
  if (!custom.empty()) names.add(syntax::range_of(custom));
  return names;
}

// The tokens of a wrapper's bounds with its parameter's name written as
// `to`: not where the name is a later path segment (`a::U`), a lifetime's or
// an associated item's (`Item = U`, `Item: U`).
TokenStream renamed(syntax::TokenRange bounds, const Ident& from, const TokenStream& to) {
  TokenStream out = tokens_of(bounds);
  syntax::Str text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const syntax::Token& t = out[i];
    if (t.kind != syntax::TokenKind::Ident || t.str() != from.text) continue;
    const syntax::Token* prev = i > 0 ? &out[i - 1] : nullptr;
    const syntax::Token* next = i + 1 < out.size() ? &out[i + 1] : nullptr;
    if (prev != nullptr &&
        (prev->is_punct('\'') || (prev->is_punct(':') && i > 1 && out[i - 2].is_punct(':')))) {
      continue;
    }
    const bool binding = next != nullptr && next->spacing == syntax::Spacing::Alone &&
                         (next->is_punct('=') || next->is_punct(':'));
    if (binding) continue;
    if (text.empty()) text = out.own(syntax::Text(to[0].str()));
    syntax::Token name = to[0];
    name.text = text.data();
    out[i] = name;
  }
  return out;
}

// The function that turns the extractor's value into the field's value: a
// closure that takes the `via` wrapper apart, or the identity.
TokenStream into_inner(const syntax::Optional<syntax::Path>& via, SpanId ty_span) {
  if (via) return quoted(span_of(*via), "|#via(inner)| inner", {arg("via", via->tokens)});
  return quoted(ty_span, "::std::convert::identity");
}

// One field's initialiser, `«member»: { ... },`. `body` marks the field that
// receives the whole request under FromRequest.
TokenStream extract_field(const syntax::Field& field, const syntax::Optional<syntax::Path>& via,
                          std::uint32_t position, bool body,
                          const syntax::Optional<syntax::Path>& rejection, Trait trait) {
  const TokenStream member = syntax::member(field, position);
  const SpanId ty_span = syntax::inside_invisible(field.ty.tokens).first_span();
  const TokenStream f = into_inner(via, ty_span);

  // An optional field takes a rejection as `None`, a fallible one as its
  // value; any other fails the whole extraction with it.
  TokenStream tail;
  if (peel_option(field.ty)) {
    tail = quoted(ty_span, ".ok().map(#f)", {arg("f", f)});
  } else if (peel_result_ok(field.ty)) {
    tail = quoted(ty_span, ".map(#f)", {arg("f", f)});
  } else {
    const TokenStream e =
        rejection ? quoted(kCallSite, "<#rejection as ::std::convert::From<_>>::from",
                           {arg("rejection", rejection->tokens)})
                  : quoted(kCallSite, "::norvane::response::IntoResponse::into_response");
    tail = quoted(ty_span, ".map(#f).map_err(#e)?", {arg("f", f), arg("e", e)});
  }

  const bool head_of_request = trait == Trait::FromRequest && !body;
  TokenStream call;
  if (body) {
    call = quoted(ty_span, "::norvane::extract::FromRequest::from_request(req, state).await");
  } else if (head_of_request) {
    call = quoted(
        ty_span,
        "::norvane::extract::FromRequestParts::from_request_parts(&mut parts, state,).await");
  } else {
    call = quoted(ty_span,
                  "::norvane::extract::FromRequestParts::from_request_parts(parts, state,).await");
  }

  // Under FromRequest a head extractor sees the head alone; the request is
  // put back together for the next field.
  if (head_of_request) {
    return quoted(ty_span,
                  "#m: { let (mut parts, body) = req.into_parts(); let value = #call #tail; "
                  "req = ::norvane::http::Request::from_parts(parts, body); value },",
                  {arg("m", member), arg("call", call), arg("tail", tail)});
  }
  return quoted(ty_span, "#m: { #call #tail },",
                {arg("m", member), arg("call", call), arg("tail", tail)});
}

// Every field's initialiser, in field order; under FromRequest the last
// field takes the body.
TokenStream extract_fields(const Plan& plan, Trait trait) {
  TokenStream out;
  const std::size_t n = plan.fields.size();
  for (std::size_t i = 0; i < n; ++i) {
    const bool body = trait == Trait::FromRequest && i + 1 == n;
    const FieldInput& f = plan.fields[i];
    out.append(extract_field(*f.field, attr_parsing::second(f.attrs->via),
                             static_cast<std::uint32_t>(i), body, plan.rejection, trait));
  }
  return out;
}

// A struct, field by field.
TokenStream impl_struct_by_extracting_each_field(const syntax::Item& item, const Plan& plan,
                                                 Trait trait) {
  const Ident& name = item.ident;
  ImplPieces p;
  InputNames names = written_names(name, nullptr, plan.rejection, {});
  if (plan.state.kind() == State::Kind::Ambiguous) {
    p.body = quoted(kCallSite, "::std::unimplemented!()");
  } else {
    for (const FieldInput& f : plan.fields) {
      if (f.attrs->via) names.add(f.attrs->via->value.tokens);
    }
    p.body = quoted(kCallSite, "::std::result::Result::Ok(Self { #inits })",
                    {arg("inits", extract_fields(plan, trait))});
  }
  const State own = plan.state.with_parameter(names.fresh("S"));
  // Without fields nothing can fail.
  p.rejection = !plan.rejection && item.fields.fields.empty()
                    ? quoted(kCallSite, "::std::convert::Infallible")
                    : rejection_type_of(plan.rejection);
  p.impl_generics = syntax::separated(own.impl_generics(), ',', kCallSite);
  p.trait_generics = own.trait_generics();
  p.self_ty = TokenStream{syntax::item_name(name)};
  p.predicates = own.bounds();
  p.mut_req = true;
  return extractor_impl(trait, kCallSite, own, p);
}

// A whole struct through another extractor.
TokenStream impl_struct_by_extracting_all_at_once(const syntax::Item& item, const Plan& plan,
                                                  Trait trait) {
  const Ident& name = item.ident;
  const syntax::Path& via = *plan.via;
  const syntax::Optional<syntax::Path>& rejection = plan.rejection;
  const syntax::GenericParam* generic = plan.generic;
  const State& state = plan.state;
  const SpanId span = span_of(via);
  const TokenStream custom = state.kind() == State::Kind::Custom ? state.print() : TokenStream{};
  InputNames names = written_names(name, &via, rejection, custom);
  if (generic) names.add(generic->bounds, generic->ident.text);
  const State own = state.with_parameter(names.fresh("S"));
  syntax::Optional<TokenStream> marker =
      path_ident_is_state(via) ? via_marker_type(trait) : syntax::kNone;
  if (marker) marker = names.fresh((*marker)[0].str());
  const TokenStream t = generic ? names.fresh("T") : TokenStream{};

  syntax::List<TokenStream> impl_generics;
  if (marker) impl_generics.push_back(*marker);
  for (TokenStream& g : own.impl_generics()) impl_generics.push_back(std::move(g));
  if (generic) {
    // The wrapper's parameter keeps its own bounds, in terms of `T`.
    TokenStream param = t;
    if (!generic->bounds.empty()) {
      quote(param, kCallSite, ": #bounds",
            {arg("bounds", renamed(generic->bounds, generic->ident, t))});
    }
    impl_generics.push_back(std::move(param));
  }
  syntax::List<TokenStream> trait_args{own.trait_generics()};
  if (marker) trait_args.push_back(*marker);
  const TokenStream trait_generics = syntax::separated(trait_args, ',', kCallSite);

  const TokenStream via_arg = generic ? t : name_token("Self", kCallSite);
  const TokenStream trait_name = name_token(display(trait), kCallSite);
  TokenStream predicates = quoted(
      span, "#via<#via_arg> : ::norvane::extract::#trait<#trait_generics>,",
      {arg("via", via.tokens), arg("via_arg", via_arg),
       arg("trait", name_token(display(trait), span)), arg("trait_generics", trait_generics)});
  if (rejection) {
    quote(predicates, kCallSite,
          "#rejection : ::std::convert::From<<#via<#via_arg> as "
          "::norvane::extract::#trait<#trait_generics>>::Rejection>,",
          {arg("rejection", rejection->tokens), arg("via", via.tokens), arg("via_arg", via_arg),
           arg("trait", trait_name), arg("trait_generics", trait_generics)});
  }
  predicates.append(own.bounds());

  ImplPieces p;
  p.impl_generics = syntax::separated(impl_generics, ',', kCallSite);
  p.trait_generics = trait_generics;
  p.self_ty = TokenStream{syntax::item_name(name)};
  if (generic) quote(p.self_ty, kCallSite, "<#t>", {arg("t", t)});
  p.predicates = std::move(predicates);
  p.rejection = rejection_type_of(rejection);
  const TokenStream value = name_token("value", kCallSite);
  const TokenStream unwrap =
      generic ? quoted(kCallSite, "#name(value)", {arg("name", syntax::item_name(name))}) : value;
  p.body = run_via(trait, span, via, name_token("value", span), unwrap, map_err_of(rejection));
  return extractor_impl(trait, span, own, p);
}

// An enum through another extractor.
TokenStream impl_enum_by_extracting_all_at_once(const syntax::Item& item, const Plan& plan,
                                                Trait trait) {
  const SpanId span = span_of(*plan.via);
  const TokenStream inner = name_token("inner", span);
  const State own = plan.state.with_parameter(
      written_names(item.ident, &*plan.via, plan.rejection, {}).fresh("S"));
  ImplPieces p;
  p.impl_generics = syntax::separated(own.impl_generics(), ',', kCallSite);
  p.trait_generics = own.trait_generics();
  p.self_ty = TokenStream{syntax::item_name(item.ident)};
  p.predicates = own.bounds();
  p.rejection = rejection_type_of(plan.rejection);
  p.body = run_via(trait, span, *plan.via, inner, inner, map_err_of(plan.rejection));
  return extractor_impl(trait, span, own, p);
}

}  // namespace

syntax::List<TokenStream> State::impl_generics() const {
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
  if (kind_ == Kind::Custom) return *this;
  return {kind_, std::move(param)};
}

Result<TokenStream> expand(const syntax::Item& item, Trait trait) {
  Input input = read_input(item);
  Plan plan;
  if (Result<void> r = check(item, input, trait, plan); !r) {
    return syntax::fail(std::move(r.error()));
  }
  TokenStream out;
  switch (plan.generator) {
    case Plan::Generator::EachField:
      out = impl_struct_by_extracting_each_field(item, plan, trait);
      break;
    case Plan::Generator::WholeStruct:
      out = impl_struct_by_extracting_all_at_once(item, plan, trait);
      break;
    case Plan::Generator::WholeEnum:
      out = impl_enum_by_extracting_all_at_once(item, plan, trait);
      break;
  }
  if (!plan.state_decided) syntax::render_error(out, plan.state_decided.error());
  return out;
}

Result<TokenStream> expand_from_request(const syntax::Item& item) {
  return expand(item, Trait::FromRequest);
}

Result<TokenStream> expand_from_request_parts(const syntax::Item& item) {
  return expand(item, Trait::FromRequestParts);
}

}  // namespace norvane::from_request
