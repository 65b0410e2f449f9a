// The C functions the Rust crate calls. The engine is built without
// exceptions, so nothing can be thrown across this boundary: every failure
// found here becomes NVM_STATUS_INTERNAL_ERROR with a description, and an
// allocation that fails inside the engine ends the process.
#include <cstdlib>
#include <cstring>

#include "bridge/codec.hpp"
#include "driver.hpp"
#include "norvane_macros.h"
#include "syntax/diagnostics.hpp"
#include "syntax/str.hpp"

namespace {

using norvane::syntax::Diag;
using norvane::syntax::message;

bool fill(nvm_buffer* out, const void* bytes, std::size_t len) {
  out->data = nullptr;
  out->len = 0;
  if (len == 0) return true;
  void* data = std::malloc(len);  // NOLINT(cppcoreguidelines-no-malloc): freed by nvm_buffer_free
  if (data == nullptr) return false;
  std::memcpy(data, bytes, len);
  out->data = static_cast<std::uint8_t*>(data);
  out->len = len;
  return true;
}

std::uint32_t internal_error(nvm_buffer* out, norvane::syntax::Str message) {
  fill(out, message.data(), message.size());
  return NVM_STATUS_INTERNAL_ERROR;
}

}  // namespace

// The two functions the host calls. The library is built with hidden
// visibility, so ELF and Mach-O builds mark them visible; a Windows build
// links the archive statically into the proc-macro, which needs no export.
#if defined(_WIN32)
#define NVM_EXPORT
#else
#define NVM_EXPORT __attribute__((visibility("default")))
#endif

extern "C" NVM_EXPORT std::uint32_t nvm_expand(std::uint32_t derive, const std::uint8_t* input,
                                               std::size_t input_len, nvm_buffer* out) {
  if (out == nullptr) return NVM_STATUS_INTERNAL_ERROR;
  out->data = nullptr;
  out->len = 0;
  const bool attribute = norvane::is_attribute(derive);
  if (!norvane::is_derive(derive) && !attribute)
    return internal_error(out, message(Diag::UnknownDerive).text());
  if (input == nullptr && input_len != 0)
    return internal_error(out, message(Diag::NullInput).text());
  auto tokens = norvane::bridge::decode(input, input_len);
  if (!tokens)
    return internal_error(out, message(Diag::MalformedInput, tokens.error().message).text());
  const norvane::syntax::TokenRange range = norvane::syntax::range_of(*tokens);
  const norvane::Expansion expansion =
      attribute ? norvane::run_attribute(static_cast<norvane::Attribute>(derive), range)
                : norvane::run_derive(static_cast<norvane::Derive>(derive), range);
  if (!expansion.internal_error.empty()) return internal_error(out, expansion.internal_error);
  const norvane::bridge::Answer answer = norvane::bridge::encode_answer(expansion.tokens, *tokens);
  if (answer.data == nullptr) return internal_error(out, message(Diag::OutOfMemory).text());
  out->data = answer.data;
  out->len = answer.size;
  return expansion.failed ? NVM_STATUS_COMPILE_ERROR : NVM_STATUS_OK;
}

extern "C" NVM_EXPORT void nvm_buffer_free(nvm_buffer* buffer) {
  if (buffer == nullptr) return;
  std::free(buffer->data);  // NOLINT(cppcoreguidelines-no-malloc)
  buffer->data = nullptr;
  buffer->len = 0;
}
