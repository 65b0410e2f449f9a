// Must not compile: a template whose placeholders and bindings differ.
// Built by CMake once per case, with -DNVM_CASE=1 or 2.
#include "syntax/quote.hpp"

void f(norvane::syntax::TokenStream& out, const norvane::syntax::TokenStream& ty) {
  using norvane::syntax::arg;
#if NVM_CASE == 1
  // `#tpye`: a misspelt placeholder that no binding fills
  norvane::syntax::quote<"impl X for #tpye {}">(out, 0, arg<"ty">(ty));
#else
  // `#ty` bound, but the template never names it
  norvane::syntax::quote<"impl X for Y {}">(out, 0, arg<"ty">(ty));
#endif
}
