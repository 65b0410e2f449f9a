#include "driver.hpp"

#include <utility>

#include "from_ref/from_ref.hpp"
#include "from_request/from_request.hpp"
#include "syntax/deep_stack.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"
#include "typed_path/typed_path.hpp"
#if defined(NVM_DEBUG_CHECKS)
#include "debug_handler/debug_handler.hpp"
#endif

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
static_assert(sizeof(kExpanders) / sizeof(Expander) == kDerives.size(),
              "every derive has its expander");

#if defined(NVM_DEBUG_CHECKS)
// The expander of each attribute, by number after the derives'.
constexpr AttributeExpander kAttributeExpanders[] = {
#define NVM_ATTRIBUTE(name, number, text, expander) expander,
#include "attributes.def"
#undef NVM_ATTRIBUTE
};
static_assert(sizeof(kAttributeExpanders) / sizeof(AttributeExpander) == kAttributes.size(),
              "every attribute has its expander");
#endif

// An expansion whose templates that wrote into the answer, its error
// included, were well formed; otherwise the internal error that says what
// was wrong with one.
Expansion checked_templates(Expansion e) {
  if (const syntax::TemplateFault fault = e.tokens.fault(); fault != syntax::TemplateFault::None) {
    e = {.tokens = {},
         .failed = false,
         .internal_error = syntax::message(syntax::Diag::MalformedTemplate, describe(fault)).take(),
         .wants_deep_stack = false};
  }
  return e;
}

// `once(context)`, and when the input nests deeper than this thread's stack
// is known to take, the whole expansion again on a stack sized for the
// grammar's limit. Without one, the answer stands ("nesting too deep").
Expansion on_a_stack_deep_enough(Expansion (*once)(const void*), const void* context) {
  Expansion shallow = once(context);
  if (!shallow.wants_deep_stack) return shallow;
  struct Deep {
    Expansion (*once)(const void*);
    const void* context;
    Expansion out;
  } deep{once, context, {}};
  const auto job = [](void* d) {
    Deep& on = *static_cast<Deep*>(d);
    on.out = on.once(on.context);
  };
  if (!syntax::run_on_deep_stack(job, &deep)) return shallow;
  return std::move(deep.out);
}

}  // namespace

bool is_derive(std::uint32_t number) { return number < kDerives.size(); }

bool is_attribute(std::uint32_t number) {
  return number >= kDerives.size() && number - kDerives.size() < kAttributes.size();
}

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
  return checked_templates(expand(item ? expander(*item) : syntax::fail(std::move(item.error()))));
}

Expansion run_derive(Derive derive, syntax::TokenRange input) {
  const auto number = static_cast<std::size_t>(derive);
  struct Call {
    syntax::TokenRange input;
    ParseTarget target;
    Expander expander;
  } call{input, kDerives[number].target, kExpanders[number]};
  return on_a_stack_deep_enough(
      [](const void* c) {
        const Call& d = *static_cast<const Call*>(c);
        return expand_with(d.input, d.target, d.expander);
      },
      &call);
}

Expansion run_attribute(Attribute attribute, syntax::TokenRange input) {
#if defined(NVM_DEBUG_CHECKS)
  if (input.empty() || !input.begin->is_open(syntax::Delimiter::Paren)) {
    return {.tokens = {},
            .failed = false,
            .internal_error = syntax::message(syntax::Diag::AttributeInput).take(),
            .wants_deep_stack = false};
  }
  const syntax::Token* close = input.begin + input.begin->link;
  struct Call {
    syntax::TokenRange args;
    syntax::TokenRange item;
    AttributeExpander expander;
  } call{{input.begin + 1, close},
         {close + 1, input.end},
         kAttributeExpanders[static_cast<std::size_t>(attribute) - kDerives.size()]};
  return on_a_stack_deep_enough(
      [](const void* c) {
        const Call& a = *static_cast<const Call*>(c);
        return checked_templates(expand(a.expander(a.args, a.item)));
      },
      &call);
#else
  // The attributes are not in the table: `is_attribute` says no to them.
  static_cast<void>(attribute);
  static_cast<void>(input);
  return {.tokens = {},
          .failed = false,
          .internal_error = syntax::message(syntax::Diag::UnknownDerive).take(),
          .wants_deep_stack = false};
#endif
}

}  // namespace norvane
