// Every refusal of the attributes, in the order they are checked, and the
// state type, which is refused when the arguments name two.
#include "debug_handler/check.hpp"
#include "syntax/build.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane::debug_handler {

using syntax::Diag;
using syntax::Error;
using syntax::message;
using syntax::Result;

namespace {

// "handlers", "middleware": what the messages call the functions.
syntax::Str plural(Attribute attribute) {
  return attribute == Attribute::DebugHandler ? "handlers" : "middleware";
}

// Whether the type is written as a path whose last segment is `Next`.
bool written_next(const syntax::Type& ty) {
  const syntax::Type peeled = syntax::peel_type(ty);
  if (peeled.kind != syntax::TypeKind::Path) return false;
  syntax::NodeStore store;
  const syntax::Optional<syntax::Path> path = syntax::type_path(peeled, store.arena());
  return path && !path->segments.empty() && path->segments.back().ident.is("Next");
}

// Every refusal of the function, in order.
Result<void> check_function(Attribute kind, const Function& f) {
  if (f.async == nullptr) {
    return syntax::fail(Error::at(f.fn->span, message(Diag::NotAsync, plural(kind))));
  }
  for (const Param& param : f.inputs) {
    if (param.self != nullptr) {
      return syntax::fail(Error::at(param.self->span, message(Diag::TakesSelf, plural(kind))));
    }
  }
  const syntax::Token* generic = f.generics;
  for (std::size_t i = 0; generic == nullptr && i < f.inputs.size(); ++i) {
    generic = impl_keyword(f.inputs[i].ty);
  }
  if (generic != nullptr) {
    return syntax::fail(
        Error::at(generic->span, message(Diag::GenericFunction, attribute_name(kind))));
  }
  if (kind == Attribute::DebugHandler) {
    if (f.inputs.size() > kMaxArguments) {
      return syntax::fail(
          Error::over(f.inputs[kMaxArguments].tokens,
                      message(Diag::TooManyArguments, syntax::Text::number(kMaxArguments))));
    }
    return {};
  }
  if (f.inputs.empty()) {
    const syntax::Token* close = f.params + f.params->link;
    return syntax::fail(Error::over({f.params, close + 1}, message(Diag::LastNotNext)));
  }
  if (const syntax::Type& last = f.inputs.back().ty; !written_next(last)) {
    return syntax::fail(Error::over(last.tokens, message(Diag::LastNotNext)));
  }
  return {};
}

// The state type, or the refusal of two.
Result<syntax::TokenStream> state_type(Attribute kind, const Args& args, const Function& f) {
  if (args.state) return syntax::tokens_of(*args.state);
  syntax::Optional<syntax::Type> found;
  for (const Param& param : f.inputs) {
    const syntax::Optional<syntax::Type> inner = syntax::first_type_argument(param.ty, "State", 1);
    if (!inner) continue;
    if (!found) {
      found = inner;
    } else if (!syntax::written_alike(found->tokens, inner->tokens)) {
      return syntax::fail(
          Error::over(inner->tokens, message(Diag::StateNotInferred, attribute_name(kind))));
    }
  }
  if (!found) return syntax::quoted(syntax::kCallSite, "()");
  return syntax::tokens_of(*found);
}

}  // namespace

Result<syntax::TokenStream> check(Attribute attribute, const Args& args, const Function& f) {
  if (auto r = check_function(attribute, f); !r) return syntax::fail(std::move(r.error()));
  return state_type(attribute, args, f);
}

}  // namespace norvane::debug_handler
