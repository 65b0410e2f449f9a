// Deep input on a stack of its own.
//
// The parser recurses once per level of the grammar. On the caller's stack,
// whose size the engine does not know, it goes no deeper than
// kShallowNestingDepth levels, which any thread's stack takes; an input that
// wants more is parsed again, with every other step of its derive, on a
// thread whose stack is sized for kMaxNestingDepth. Ordinary inputs never
// get there: the parser compares its depth with the shallow limit as it
// would with any limit. Past it, on any other thread, the parse fails with
// "nesting too deep", which there asks for the deep stack
// (`asks_for_deep_stack`): the driver runs the derive again when its answer
// is that error.
#pragma once

#include <cstdint>

#include "syntax/error.hpp"

namespace norvane::syntax {

// The levels the parser nests on the caller's stack: about 400 KiB at -O2,
// 1.1 MiB at -O0.
inline constexpr std::uint32_t kShallowNestingDepth = 256;

// Whether this thread is one that `run_on_deep_stack` made, whose stack
// takes the grammar's whole limit. Each such thread says so as it starts;
// nothing else is kept per thread.
bool on_deep_stack();

// Whether `error` is the parser's "nesting too deep" made on a thread that is
// not a deep stack, where it comes from the shallow limit alone: the input
// asks to be expanded again on a deep stack, where the grammar's whole limit
// fits.
bool asks_for_deep_stack(const Error& error);

// Runs `job(context)` on a new thread whose stack is sized for the grammar's
// limit, and waits for it. The engine throws nothing (it is built without
// exceptions), so the job's only way out is to return.
// Returns false, without running the job, when no such thread can be made.
bool run_on_deep_stack(void (*job)(void*), void* context);

}  // namespace norvane::syntax
