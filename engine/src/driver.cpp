#include "driver.hpp"

#include <utility>

#include "derives.hpp"
#include "syntax/deep_stack.hpp"
#include "syntax/parse.hpp"

namespace norvane {

using syntax::Result;
using syntax::TokenStream;

bool is_derive(std::uint32_t number) { return number < kDerives.size(); }

Expansion expand(Result<TokenStream> result) {
  if (!result) {
    Expansion e{.tokens = {}, .failed = true};
    syntax::render_error(e.tokens, result.error());
    return e;
  }
  return {.tokens = std::move(*result), .failed = false};
}

Expansion expand_with(syntax::TokenRange input, ParseTarget target, Expander expander) {
  Result<syntax::Item> item = target == ParseTarget::StructItem ? syntax::parse_struct_item(input)
                                                                : syntax::parse_item(input);
  if (!item) return expand(syntax::fail(std::move(item.error())));
  return expand(expander(*item));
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
