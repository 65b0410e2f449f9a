// Reading compile errors back out of a derive's output, for tools and tests
// that report them.
#pragma once

#include <vector>

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace norvane::tools {

// The errors rendered in a stream, in order: the inverse of `render_error`.
std::vector<syntax::Error> rendered_errors(syntax::TokenRange tokens);

}  // namespace norvane::tools
