/* The one contract between the Rust proc-macro crate and the C++ engine.
 *
 * The host encodes the input token stream into bytes (wire format below) and
 * keeps a table of its spans; spans cross as u32 handles into that table,
 * handle 0 being the call site. The engine answers with bytes in the same
 * format, allocated by the engine and freed by `nvm_buffer_free`.
 *
 * Wire format, all integers little-endian:
 *   stream  := version:u8 (= NVM_WIRE_VERSION) tree* <end of buffer>
 *   tree    := tag(0x00) raw:u8 span:u32 str       identifier
 *            | tag(0x01) ch:u8 spacing:u8 span:u32 punct (spacing 0 alone, 1 joint)
 *            | tag(0x02) span:u32 str              literal, its text verbatim
 *            | tag(0x03) delim:u8 open:u32 close:u32 whole:u32 tree* 0x04
 *                                                  group (delim 0 (), 1 {}, 2 [], 3 none)
 *   tag(k)  := k | resolution << 4                 one byte
 *   str     := len:u32 byte[len]                   UTF-8
 * A span id says where a tree is located. The high half of its tag says
 * where the names it spells resolve: 0 as that span does, 1 at the mixed site,
 * 2 at the call site (NVM_RESOLUTION_*). The host always writes 0. The engine
 * writes 1 for the tokens it makes, so that a token written at an input
 * token's place resolves like the macro's own code (items at the call site,
 * the generated locals where no input name reaches them, keywords of the
 * engine's edition) while errors about it still point at that place; and 2
 * for a name it makes that binds what the input's code names (a typed path's
 * captures), which resolves as that code does while the compiler still takes
 * it for the macro's (and reports no use of a deprecated field there).
 * An identifier's text is not empty and holds no byte up to 0x20 nor 0x7f,
 * and a raw one is none of NVM_NEVER_RAW; a literal's is not empty; a punct
 * is one of NVM_PUNCT_CHARS. Decoding is strict: unknown tags and resolutions,
 * truncated records, unbalanced groups, text that is not UTF-8 or breaks
 * these rules, and bytes after the last tree are errors. In the engine's
 * answer a group's three spans are equal.
 *
 * Limits. A well-formed input is never an internal error; what the engine
 * cannot take is a compile error at the offending token, as any other:
 *   - groups nest at most NVM_MAX_GROUP_DEPTH deep in the input: the opening
 *     delimiter of the first group past it gets "groups nested more than 4096
 *     deep" (decoding itself takes any depth);
 *   - the grammar nests at most NVM_MAX_NESTING_DEPTH levels (a type, a list
 *     of generic arguments or a `for<...>` binder inside another): the token
 *     that would open one more level gets "nesting too deep". Tokens that are
 *     only carried, such as an attribute's arguments, do not count. An input
 *     that nests deeper than the calling thread's stack is known to take is
 *     expanded on a thread of the engine's own with a stack sized for the
 *     limit; where no such thread can be made, it gets "nesting too deep".
 */
#ifndef NORVANE_MACROS_H
#define NORVANE_MACROS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NVM_WIRE_VERSION 2

#define NVM_MAX_GROUP_DEPTH 4096
#define NVM_MAX_NESTING_DEPTH 8192

/* The characters a punctuation token holds. */
#define NVM_PUNCT_CHARS "=<>!~+-*/%^&|@.,;:#$?'"
/* The keywords that stay keywords when written raw, separated by spaces:
 * `r#self` is no identifier. */
#define NVM_NEVER_RAW "_ crate self super Self"

/* The tag byte of each token tree. */
#define NVM_TAG_IDENT 0x00
#define NVM_TAG_PUNCT 0x01
#define NVM_TAG_LITERAL 0x02
#define NVM_TAG_GROUP 0x03
#define NVM_TAG_GROUP_END 0x04

/* The resolution in the high half of a tree's tag byte. */
#define NVM_RESOLUTION_OWN 0
#define NVM_RESOLUTION_MIXED_SITE 1
#define NVM_RESOLUTION_CALL_SITE 2

/* The macros the engine expands: the derives, then the attributes. A
 * derive's input is its item. An attribute's input is its arguments, in a
 * parenthesized group that the host makes (its three spans the call site),
 * followed by the item; an attribute answers with what it writes beside the
 * item, which the host keeps. The engine knows the attributes only when it is
 * built for the proc-macro's feature `debug-checks`. */
typedef enum nvm_derive {
  NVM_DERIVE_FROM_REQUEST = 0,
  NVM_DERIVE_FROM_REQUEST_PARTS = 1,
  NVM_DERIVE_TYPED_PATH = 2,
  NVM_DERIVE_FROM_REF = 3,
  NVM_ATTRIBUTE_DEBUG_HANDLER = 4,
  NVM_ATTRIBUTE_DEBUG_MIDDLEWARE = 5,
} nvm_derive;

/* The status `nvm_expand` returns, as a uint32_t. */
typedef enum nvm_status {
  /* `out` holds the generated tokens. */
  NVM_STATUS_OK = 0,
  /* `out` holds tokens that render a compile error. */
  NVM_STATUS_COMPILE_ERROR = 1,
  /* The engine could not answer (an unknown derive, malformed input bytes,
   * an attribute's input without its arguments' group, no memory for the
   * answer): `out` holds a UTF-8 description, not tokens.
   * An allocation that fails while the engine expands ends the process. */
  NVM_STATUS_INTERNAL_ERROR = 2,
} nvm_status;

typedef struct nvm_buffer {
  uint8_t* data;
  size_t len;
} nvm_buffer;

/* Expands one macro. `input` is its token stream in the wire format.
 * Returns an nvm_status. Always fills `out`: an answer of tokens holds at
 * least the version byte; only an internal error may leave it empty. Never
 * throws, keeps no state between calls and may be called from several
 * threads at once. */
uint32_t nvm_expand(uint32_t derive, const uint8_t* input, size_t input_len, nvm_buffer* out);

/* Frees a buffer that `nvm_expand` filled. Accepts an empty buffer. */
void nvm_buffer_free(nvm_buffer* buffer);

#ifdef __cplusplus
}
#endif

#endif /* NORVANE_MACROS_H */
