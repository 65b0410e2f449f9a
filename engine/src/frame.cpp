#include "frame.hpp"

#include <utility>

#include "derives.hpp"
#include "syntax/build.hpp"
#include "syntax/deep_stack.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane {

using syntax::Error;
using syntax::Result;
using syntax::TokenStream;

void render_error(TokenStream& out, const Error& error) {
  const TokenStream message = syntax::string_literal(error.message, error.last);
  syntax::quote<"::core::compile_error!">(out, error.first);
  TokenStream group;
  syntax::quote<"{ #message }">(group, error.last, syntax::arg<"message">(message));
  out.append(group);
}

Expansion expand(Result<TokenStream> result) {
  if (!result) {
    Expansion e{.tokens = {}, .failed = true};
    render_error(e.tokens, result.error());
    return e;
  }
  return {.tokens = std::move(*result), .failed = false};
}

Expansion expand_with(syntax::TokenRange input, ParseTarget target, Expander expander) {
  Result<syntax::Item> item = target == ParseTarget::StructItem ? syntax::parse_struct_item(input)
                                                                : syntax::parse_item(input);
  if (!item) return expand(syntax::fail(std::move(item.error())));
  return expand(expander(std::move(*item)));
}

std::vector<syntax::Type> infer_state_types(const std::vector<syntax::Type>& types) {
  std::vector<syntax::Type> out;
  for (const syntax::Type& ty : types) {
    if (auto inner = syntax::first_type_argument(ty, "State", 1)) out.push_back(*inner);
  }
  return out;
}

Expansion run_derive(Derive derive, syntax::TokenRange input) {
  const DeriveEntry& entry = kDerives.at(static_cast<std::size_t>(derive));
  Expansion shallow = expand_with(input, entry.target, entry.expander);
  if (!syntax::take_deep_nesting_request()) return shallow;
  // The input nests deeper than this thread's stack is known to take: the
  // whole derive again, on a stack sized for the grammar's limit. Without
  // one, the answer stands ("nesting too deep"). (A wish left by a parse
  // outside a derive costs this one a second run, to the same answer.)
  struct Deep {
    syntax::TokenRange input;
    const DeriveEntry& entry;
    Expansion out;
  } deep{input, entry, {}};
  const auto job = [](void* context) {
    Deep& d = *static_cast<Deep*>(context);
    d.out = expand_with(d.input, d.entry.target, d.entry.expander);
  };
  if (!syntax::run_on_deep_stack(job, &deep)) return shallow;
  return std::move(deep.out);
}

}  // namespace norvane
