#include "driver.hpp"

#include <utility>

#include "from_ref/from_ref.hpp"
#include "from_request/from_request.hpp"
#include "syntax/deep_stack.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"
#include "typed_path/typed_path.hpp"

namespace norvane {

using syntax::Result;
using syntax::TokenStream;

namespace {

// The expander of each derive, by number.
constexpr Expander kExpanders[] = {
#define NVM_DERIVE(name, number, helper, target, expander) expander,
#include "derives.def"
#undef NVM_DERIVE
};
static_assert(std::size(kExpanders) == kDerives.size(), "every derive has its expander");

}  // namespace

bool is_derive(std::uint32_t number) { return number < kDerives.size(); }

Expansion expand(Result<TokenStream> result) {
  if (!result) {
    Expansion e{.tokens = {},
                .failed = true,
                .internal_error = {},
                .wants_deep_stack = syntax::asks_for_deep_stack(result.error())};
    syntax::render_error(e.tokens, result.error());
    return e;
  }
  return {.tokens = std::move(*result),
          .failed = false,
          .internal_error = {},
          .wants_deep_stack = false};
}

Expansion expand_with(syntax::TokenRange input, ParseTarget target, Expander expander) {
  Result<syntax::Item> item = target == ParseTarget::StructItem ? syntax::parse_struct_item(input)
                                                                : syntax::parse_item(input);
  Expansion e = expand(item ? expander(*item) : syntax::fail(std::move(item.error())));
  // A template that wrote into the answer, its error included, left its
  // fault in it.
  if (const syntax::TemplateFault fault = e.tokens.fault(); fault != syntax::TemplateFault::None) {
    e = {.tokens = {},
         .failed = false,
         .internal_error = syntax::message(syntax::Diag::MalformedTemplate, describe(fault)).take(),
         .wants_deep_stack = false};
  }
  return e;
}

Expansion run_derive(Derive derive, syntax::TokenRange input) {
  const auto number = static_cast<std::size_t>(derive);
  const ParseTarget target = kDerives[number].target;
  const Expander expander = kExpanders[number];
  Expansion shallow = expand_with(input, target, expander);
  if (!shallow.wants_deep_stack) return shallow;
  // The input nests deeper than this thread's stack is known to take: the
  // whole derive again, on a stack sized for the grammar's limit. Without
  // one, the answer stands ("nesting too deep").
  struct Deep {
    syntax::TokenRange input;
    ParseTarget target;
    Expander expander;
    Expansion out;
  } deep{input, target, expander, {}};
  const auto job = [](void* context) {
    Deep& d = *static_cast<Deep*>(context);
    d.out = expand_with(d.input, d.target, d.expander);
  };
  if (!syntax::run_on_deep_stack(job, &deep)) return shallow;
  return std::move(deep.out);
}

}  // namespace norvane
