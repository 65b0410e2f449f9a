// What #[debug_handler] and #[debug_middleware] refuse, in the order they
// are reported, and the state type the checks are written for. Each refusal
// is the attribute's whole answer.
#pragma once

#include <cstddef>

#include "debug_handler/attr.hpp"
#include "debug_handler/input.hpp"
#include "derives.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::debug_handler {

// How many arguments the framework's handlers take at most.
inline constexpr std::size_t kMaxArguments = 16;

// `async`, no receiver, no generics (nor an argument of `impl Trait`), the
// handler's count of arguments or the middleware's `Next`; then the state
// type: the one given, else the one type `T` of the arguments written
// `State<T>`, else `()`, two different ones failing at the first that
// differs from the one before.
syntax::Result<syntax::TokenStream> check(Attribute attribute, const Args& args, const Function& f);

}  // namespace norvane::debug_handler
