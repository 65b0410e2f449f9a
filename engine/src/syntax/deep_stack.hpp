// Deep input on a stack of its own.
//
// The parser recurses once per level of the grammar. On the caller's stack,
// whose size the engine does not know, it goes no deeper than
// kShallowNestingDepth levels, which any thread's stack takes; an input that
// wants more is parsed again, with every other step of its derive, on a
// thread whose stack is sized for kMaxNestingDepth. Ordinary inputs never
// get there: the parser compares its depth with the shallow limit as it
// would with any limit, and the frame reads one flag per derive.
#pragma once

#include <cstdint>

namespace norvane::syntax {

// The levels the parser nests on the caller's stack: about 400 KiB at -O2,
// 1.1 MiB at -O0.
inline constexpr std::uint32_t kShallowNestingDepth = 256;

// Whether the parser, `depth` levels deep and at or past the shallow limit,
// may go one level deeper: on a deep stack up to the grammar's limit; on any
// other it may not, and the thread remembers that an input wanted more.
bool may_nest_past_shallow_limit(std::uint32_t depth);

// Forgets, and returns, whether a parse on this thread wanted to nest past
// the shallow limit since the last call.
bool take_deep_nesting_request();

// Runs `job(context)` on a new thread whose stack is sized for the grammar's
// limit, and waits for it. The engine throws nothing (it is built without
// exceptions), so the job's only way out is to return.
// Returns false, without running the job, when no such thread can be made.
bool run_on_deep_stack(void (*job)(void*), void* context);

}  // namespace norvane::syntax
