// The attributes end to end, and the checks they write: one constant a
// function, compiled in debug builds only, holding a function that nothing
// calls (so the handler is no more used than it was) whose helpers are
// functions with the framework's bounds, instantiated at the user's tokens
// so that the compiler reports an unmet bound there.
#include <utility>

#include "debug_handler/check.hpp"
#include "debug_handler/debug_handler.hpp"
#include "syntax/build.hpp"
#include "syntax/list.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane::debug_handler {

using syntax::arg;
using syntax::quote;
using syntax::quoted;
using syntax::Result;
using syntax::SpanId;
using syntax::TokenStream;

namespace {

// Where code about a type is written: its first token, inside the invisible
// groups of a macro's fragment.
SpanId span_of(const syntax::Type& ty) { return syntax::inside_invisible(ty.tokens).first_span(); }

// `A0, A1, ...`: a type parameter for each of `n` arguments.
TokenStream argument_parameters(std::size_t n) {
  syntax::List<TokenStream> names;
  names.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    TokenStream& name = names.emplace_back();
    syntax::Text text("A");
    text.append_number(i);
    syntax::Token t = syntax::ident_token({name.own(std::move(text)), false, syntax::kCallSite});
    t.resolution = syntax::Resolution::MixedSite;
    name.push_back(t);
  }
  return syntax::separated(names, ',', syntax::kCallSite);
}

// A helper's name where a check calls it.
TokenStream located(const TokenStream& name, SpanId span) {
  TokenStream out = name;
  for (syntax::Token& t : out) t.span = span;
  return out;
}

// The helpers' names, apart from every name the checks copy from the input.
struct Names {
  TokenStream checks, parts, request, response, output, send;
};

Names helper_names(const Function& f, const TokenStream& state) {
  syntax::InputNames input;
  input.add(f.name);
  input.add(syntax::range_of(state));
  for (const Param& param : f.inputs) input.add(param.ty.tokens);
  if (f.output) input.add(f.output->tokens);
  return {input.fresh("_checks"),
          input.fresh("argument_from_request_parts"),
          input.fresh("argument_from_request"),
          input.fresh("return_into_response"),
          input.fresh("output_into_response"),
          input.fresh("future_is_send")};
}

// `#[cfg(debug_assertions)] const _: () = { fn _checks() { ... } };` with
// the checks of `f` under the state type `state`, after the function's lint
// levels.
TokenStream write_checks(Attribute kind, const Function& f, const TokenStream& state) {
  const Names names = helper_names(f, state);
  const SpanId at_name = f.name.span;
  // Where the checks name the function, the compiler reports no deprecation.
  const syntax::Token name = syntax::item_name(f.name);
  // Each check names a helper and instantiates it at the token it checks.
  TokenStream helpers;
  TokenStream checks;

  // The extractors: a middleware's last argument is its `Next`, which the
  // checks above have read; before it, as before a handler's end, the last
  // one may take the whole request and the others its head.
  const std::size_t extractors =
      kind == Attribute::DebugMiddleware ? f.inputs.size() - 1 : f.inputs.size();
  if (extractors > 1) {
    quote(helpers, syntax::kCallSite,
          "fn #parts<T: ::norvane::extract::FromRequestParts<S>, S>() {}",
          {arg("parts", names.parts)});
  }
  if (extractors > 0) {
    quote(helpers, syntax::kCallSite,
          "fn #request<T: ::norvane::extract::FromRequest<S, M>, S, M>() {}",
          {arg("request", names.request)});
  }
  for (std::size_t i = 0; i < extractors; ++i) {
    const syntax::Type& ty = f.inputs[i].ty;
    if (i + 1 < extractors) {
      quote(checks, span_of(ty), "#parts::<#ty, #state>();",
            {arg("parts", located(names.parts, span_of(ty))), arg("ty", ty.tokens),
             arg("state", state)});
    } else {
      quote(checks, span_of(ty), "#request::<#ty, #state, _>();",
            {arg("request", located(names.request, span_of(ty))), arg("ty", ty.tokens),
             arg("state", state)});
    }
  }

  // The return type; one that no turbofish can name (`impl Trait`, and `!`
  // on a stable compiler) through the function's future.
  const TokenStream parameters = argument_parameters(f.inputs.size());
  if (f.output && (impl_keyword(*f.output) != nullptr ||
                   syntax::peel_type(*f.output).kind == syntax::TypeKind::Never)) {
    quote(helpers, syntax::kCallSite,
          "fn #output<F, Fut, #parameters>(_: &F) where "
          "F: ::core::ops::Fn(#parameters) -> Fut, Fut: ::core::future::Future, "
          "<Fut as ::core::future::Future>::Output: ::norvane::response::IntoResponse {}",
          {arg("output", names.output), arg("parameters", parameters)});
    quote(checks, span_of(*f.output), "#output(&#name);",
          {arg("output", located(names.output, span_of(*f.output))), arg("name", name)});
  } else {
    quote(helpers, syntax::kCallSite, "fn #response<T: ::norvane::response::IntoResponse>() {}",
          {arg("response", names.response)});
    if (f.output) {
      quote(checks, span_of(*f.output), "#response::<#ty>();",
            {arg("response", located(names.response, span_of(*f.output))),
             arg("ty", f.output->tokens)});
    } else {
      quote(checks, at_name, "#response::<()>();",
            {arg("response", located(names.response, at_name))});
    }
  }

  // The future: `Send`, as a runtime that moves tasks between threads needs.
  quote(helpers, syntax::kCallSite,
        "fn #send<F, Fut, #parameters>(_: &F) where "
        "F: ::core::ops::Fn(#parameters) -> Fut, Fut: ::core::marker::Send {}",
        {arg("send", names.send), arg("parameters", parameters)});
  quote(checks, at_name, "#send(&#name);",
        {arg("send", located(names.send, at_name)), arg("name", name)});

  // The function's lint levels hold for the tokens the checks copy from it,
  // as for its own: a deprecated type it allows warns in neither.
  TokenStream levels;
  for (const syntax::TokenRange r : f.lint_levels) syntax::append(levels, r);
  return quoted(syntax::kCallSite,
                "#levels #allow #[cfg(debug_assertions)] const _: () = { "
                "fn #name() { #helpers #checks } "
                "};",
                {arg("levels", levels), arg("allow", syntax::allow_deprecated(name)),
                 arg("name", names.checks), arg("helpers", helpers), arg("checks", checks)});
}

// Read, check, write.
Result<TokenStream> expand(Attribute kind, syntax::TokenRange args_tokens,
                           syntax::TokenRange item) {
  Result<syntax::Optional<Function>> read = read_function(item);
  if (!read) return syntax::fail(std::move(read.error()));
  // Anything but a function comes back as it was, with nothing beside it.
  if (!*read) return TokenStream{};
  const Function& f = **read;
  for (const syntax::TokenRange r : {args_tokens, item}) {
    if (auto depth = syntax::check_group_depth(r); !depth) {
      return syntax::fail(std::move(depth.error()));
    }
  }
  Result<Args> args = parse_args(args_tokens);
  if (!args) return syntax::fail(std::move(args.error()));
  Result<TokenStream> state = check(kind, *args, f);
  if (!state) return syntax::fail(std::move(state.error()));
  return write_checks(kind, f, *state);
}

}  // namespace

Result<TokenStream> expand_debug_handler(syntax::TokenRange args, syntax::TokenRange item) {
  return expand(Attribute::DebugHandler, args, item);
}

Result<TokenStream> expand_debug_middleware(syntax::TokenRange args, syntax::TokenRange item) {
  return expand(Attribute::DebugMiddleware, args, item);
}

}  // namespace norvane::debug_handler
