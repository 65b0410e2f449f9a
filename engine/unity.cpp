// The engine as the one translation unit that build.rs compiles: every source
// of engine/src, by its path there (on the include path), in byte order; the
// attributes' checks only where NVM_DEBUG_CHECKS is defined (the feature
// `debug-checks`). engine/tests/include_graph_test.cpp checks that it lists
// them all, and the CMake test EngineCompilesAsOneUnit that they compile
// together.
#include "attr_parsing/attr_parsing.cpp"
#include "bridge/abi.cpp"
#include "bridge/codec.cpp"
#if defined(NVM_DEBUG_CHECKS)
#include "debug_handler/attr.cpp"
#include "debug_handler/check.cpp"
#include "debug_handler/expand.cpp"
#include "debug_handler/input.cpp"
#endif
#include "driver.cpp"
#include "from_ref/attr.cpp"
#include "from_ref/check.cpp"
#include "from_ref/expand.cpp"
#include "from_ref/input.cpp"
#include "from_request/attr.cpp"
#include "from_request/check.cpp"
#include "from_request/expand.cpp"
#include "from_request/input.cpp"
#include "syntax/arena.cpp"
#include "syntax/build.cpp"
#include "syntax/deep_stack.cpp"
#include "syntax/diagnostics.cpp"
#include "syntax/error.cpp"
#include "syntax/literal.cpp"
#include "syntax/parse_core.cpp"
#include "syntax/parse_generics.cpp"
#include "syntax/parse_items.cpp"
#include "syntax/parse_types.cpp"
#include "syntax/quote.cpp"
#include "syntax/token.cpp"
#include "typed_path/attr.cpp"
#include "typed_path/check.cpp"
#include "typed_path/expand.cpp"
#include "typed_path/input.cpp"
