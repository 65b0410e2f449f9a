#include "driver.hpp"

#include <utility>

#include "derives.hpp"
#include "syntax/deep_stack.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"

namespace norvane {

using syntax::Result;
using syntax::TokenStream;

bool is_derive(std::uint32_t number) { return number < kDerives.size(); }

bool is_attribute(std::uint32_t number) {
  return number >= kDerives.size() && number - kDerives.size() < kAttributes.size();
}

namespace {

// An expansion whose templates were all well formed; otherwise the internal
// error that says what was wrong with one. Every template the macro wrote,
// its error included, on this thread.
Expansion checked_templates(Expansion e) {
  if (const syntax::TemplateFault fault = syntax::take_template_fault();
      fault != syntax::TemplateFault::None) {
    e = {
        .tokens = {},
        .failed = false,
        .internal_error = syntax::message(syntax::Diag::MalformedTemplate, describe(fault)).take()};
  }
  return e;
}

// `once(context)`, and when the input nests deeper than this thread's stack
// is known to take, the whole expansion again on a stack sized for the
// grammar's limit. Without one, the answer stands ("nesting too deep"). (A
// wish left by a parse outside a macro costs this one a second run, to the
// same answer.)
Expansion on_a_stack_deep_enough(Expansion (*once)(const void*), const void* context) {
  Expansion shallow = once(context);
  if (!syntax::take_deep_nesting_request()) return shallow;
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

Expansion expand(Result<TokenStream> result) {
  if (!result) {
    Expansion e{.tokens = {}, .failed = true, .internal_error = {}};
    syntax::render_error(e.tokens, result.error());
    return e;
  }
  return {.tokens = std::move(*result), .failed = false, .internal_error = {}};
}

Expansion expand_with(syntax::TokenRange input, ParseTarget target, Expander expander) {
  Result<syntax::Item> item = target == ParseTarget::StructItem ? syntax::parse_struct_item(input)
                                                                : syntax::parse_item(input);
  return checked_templates(expand(item ? expander(*item) : syntax::fail(std::move(item.error()))));
}

Expansion run_derive(Derive derive, syntax::TokenRange input) {
  struct Call {
    syntax::TokenRange input;
    const DeriveEntry& entry;
  } call{input, kDerives.at(static_cast<std::size_t>(derive))};
  return on_a_stack_deep_enough(
      [](const void* c) {
        const Call& d = *static_cast<const Call*>(c);
        return expand_with(d.input, d.entry.target, d.entry.expander);
      },
      &call);
}

Expansion run_attribute(Attribute attribute, syntax::TokenRange input) {
  if (input.empty() || !input.begin->is_open(syntax::Delimiter::Paren)) {
    return {.tokens = {},
            .failed = false,
            .internal_error = syntax::message(syntax::Diag::AttributeInput).take()};
  }
  const syntax::Token* close = input.begin + input.begin->link;
  struct Call {
    syntax::TokenRange args;
    syntax::TokenRange item;
    AttributeExpander expander;
  } call{{input.begin + 1, close},
         {close + 1, input.end},
         kAttributes.at(static_cast<std::size_t>(attribute) - kDerives.size()).expander};
  return on_a_stack_deep_enough(
      [](const void* c) {
        const Call& a = *static_cast<const Call*>(c);
        return checked_templates(expand(a.expander(a.args, a.item)));
      },
      &call);
}

}  // namespace norvane
