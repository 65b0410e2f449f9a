#include "syntax/deep_stack.hpp"

#include <cstddef>
#include <cstdint>

#include "syntax/parse.hpp"

#if defined(_WIN32)
#include <process.h>  // _beginthreadex

// From <synchapi.h> and <handleapi.h>, declared here so that no unit of the
// engine takes in <windows.h> and its macros.
extern "C" __declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* handle,
                                                                             unsigned long ms);
extern "C" __declspec(dllimport) int __stdcall CloseHandle(void* handle);
#else
#include <pthread.h>
#endif

namespace norvane::syntax {
namespace deep_stack_detail {

// Whether this thread runs on a deep stack: set once, by the thread itself
// as it starts; every other thread starts without it.
thread_local bool deep = false;

// The stack of a deep thread: room for every level of the grammar at what a
// level takes at most (about 4.5 KiB at -O0, 9.5 KiB under AddressSanitizer),
// with some to spare. It is reserved, not committed: the pages a parse never
// reaches cost nothing.
constexpr std::size_t kBytesPerLevel = std::size_t{16} * 1024;
constexpr std::size_t kDeepStackBytes =
    kMaxNestingDepth * kBytesPerLevel + std::size_t{4} * 1024 * 1024;

struct Run {
  void (*job)(void*);
  void* context;
};

void run(Run& r) {
  deep = true;
  r.job(r.context);
}

#if defined(_WIN32)
unsigned __stdcall start(void* r) {
  run(*static_cast<Run*>(r));
  return 0;
}

bool start_and_join(Run& r) {
  // STACK_SIZE_PARAM_IS_A_RESERVATION: the size reserves the stack rather
  // than committing it.
  constexpr unsigned kReserveOnly = 0x00010000U;
  const std::uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(kDeepStackBytes),
                                               &start, &r, kReserveOnly, nullptr);
  if (thread == 0) return false;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a thread handle, as the C runtime returns it
  void* handle = reinterpret_cast<void*>(thread);
  constexpr unsigned long kInfinite = 0xFFFFFFFFUL;
  WaitForSingleObject(handle, kInfinite);
  CloseHandle(handle);
  return true;
}
#else
void* start(void* r) {
  run(*static_cast<Run*>(r));
  return nullptr;
}

bool start_and_join(Run& r) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread{};
  const bool started = pthread_attr_setstacksize(&attr, kDeepStackBytes) == 0 &&
                       pthread_create(&thread, &attr, &start, &r) == 0;
  pthread_attr_destroy(&attr);
  // A started thread is always joined: its Run lives on this stack.
  return started && pthread_join(thread, nullptr) == 0;
}
#endif

}  // namespace deep_stack_detail

bool on_deep_stack() { return deep_stack_detail::deep; }

bool asks_for_deep_stack(const Error& error) {
  if (deep_stack_detail::deep) return false;
  const Message nesting = message(Diag::NestingTooDeep);
  return error.message == nesting.text();
}

bool run_on_deep_stack(void (*job)(void*), void* context) {
  deep_stack_detail::Run r{job, context};
  return deep_stack_detail::start_and_join(r);
}

}  // namespace norvane::syntax
