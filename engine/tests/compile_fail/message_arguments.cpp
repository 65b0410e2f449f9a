// Must not compile: a message given more or fewer arguments than its holes.
// Built by CMake once per case, with -DNVM_CASE=1 or 2.
#include "syntax/diagnostics.hpp"

norvane::syntax::Message f() {
  using norvane::syntax::Diag;
#if NVM_CASE == 1
  // "expected %what%" with its hole left empty
  return norvane::syntax::message(Diag::ExpectedOne);
#else
  // "unexpected token" given an argument it has no hole for
  return norvane::syntax::message(Diag::UnexpectedToken, "`,`");
#endif
}
