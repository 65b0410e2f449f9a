/* The one contract between the Rust proc-macro crate and the C++ engine.
 *
 * The host encodes the input token stream into bytes and keeps a table of
 * its spans; spans cross as u32 ids into that table, id 0 being the call
 * site. The engine answers with bytes in a grammar of its own, laid out for
 * the host to rebuild tokens in one pass, allocated by the engine and freed
 * by `nvm_buffer_free`. Texts are UTF-8.
 *
 * The input, its numbers u32 little-endian and str := len:u32 byte[len]:
 *   input   := version:u8 (= NVM_WIRE_VERSION) tree* <end of buffer>
 *   tree    := 0x00 raw:u8 span:u32 str       identifier (raw 1: written r#name)
 *            | 0x01 ch:u8 spacing:u8 span:u32 punct (spacing 0 alone, 1 joint)
 *            | 0x02 span:u32 str              literal, its text verbatim
 *            | 0x03 delim:u8 open:u32 close:u32 whole:u32 tree* 0x04
 *                                             group (delim 0 (), 1 {}, 2 [], 3 none)
 * Span ids are below 2^31. The host numbers the spans in the order it writes
 * them, from 1, so that the input's largest span id is the number of its
 * spans. Its leaves, its identifiers and literals, are numbered 0, 1, ... in
 * the order they are written.
 *
 * The answer, its numbers `n` written 7 bits a byte, the lowest first, with
 *   the high bit set in every byte but the last (at most five bytes, no
 *   last byte 0 but in the number 0, no more than 32 bits), and str := n byte[n]:
 *   answer  := version:u8 made asks group* top
 *   made    := count:n (span:n site:u8)*
 *   asks    := count:n (raw:u8 str len:n byte[len])*
 *   group   := 0x03 span? delim:u8 count:n item{count}
 *   top     := 0x09 count:n item{count} <end of buffer>
 *   item    := 0x00 span? raw:u8 str          identifier, the first of its name
 *            | 0x05 span? name:n              identifier with the name of the
 *                                             `name`-th one of tag 0x00 before it
 *            | 0x01 span? ch:u8 spacing:u8    punct
 *            | 0x02 span? str                 literal
 *            | 0x06 leaf:n                    the input's leaf, handed back as it is
 *            | 0x07 span? leaf:n              the input's leaf at the span
 *            | 0x08                           a group: the one written last of
 *                                             those that no item holds yet
 *   span?   := a tag with NVM_NEW_SPAN set, followed by span:n, the span of
 *              this group or item and of those after it; without the bit, the
 *              span of the one before (before the first, the call site: 0)
 * A span of the answer is an id of the input, or a made span: the k-th of
 * `made` takes the id N + k, N being one more than the input's largest span
 * id, and is the input's span `span` located where it is and resolving at
 * the mixed site (site 1: where the names of items resolve as at the call
 * site, the engine's locals are its own, and keywords are the engine's
 * edition's) or at the call site (site 2: as the input's code resolves,
 * apart from the engine's locals, inside the expansion, where the compiler
 * reports no use of a deprecated item). The engine makes the tokens it
 * writes resolve at the mixed site, so that code written at an input
 * token's place resolves like the macro's own while errors about it point
 * at that place, and the names it makes that bind what the input's code
 * names (a typed path's captures) at the call site; it writes each made
 * span once.
 * A group of the answer is written after the groups inside it, and the
 * groups of one stream from its last to its first (the reverse of the
 * order in which their opening delimiters stand), so that every group's
 * trees are made before the group and the groups an item of tag 0x08 takes
 * are a stack; `top` holds the trees of the answer, and takes the last.
 * An identifier or a literal of the answer at the span of one of the
 * input's leaves, with its text, is that leaf: the host hands back its own
 * token, never one made again from the text.
 * `asks` lists the identifiers of the answer whose names the compiler
 * judges, names beyond ASCII, which Unicode's tables decide. When it refuses
 * one (the first in this order), the answer is that identifier's refusal
 * instead, the `len` bytes: `made group* top`, its made spans numbered
 * from N anew and its spans told afresh from the call site, in which one
 * item may be
 *            | 0x0a span? str str             the string literal whose value is
 *                                             the first text, the refused name
 *                                             as Rust's `str::escape_debug`
 *                                             writes it, and the second text
 * (the message of a compile error, about the name).
 *
 * An identifier's text is not empty and holds no byte up to 0x20 nor 0x7f,
 * and a raw one is none of NVM_NEVER_RAW; a literal's is not empty; a punct
 * is one of NVM_PUNCT_CHARS. Decoding is strict: unknown tags, truncated
 * records, unbalanced groups, ids outside their tables, text that is not
 * UTF-8 or breaks these rules, and bytes after the last tree are errors.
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

#define NVM_WIRE_VERSION 3

#define NVM_MAX_GROUP_DEPTH 4096
#define NVM_MAX_NESTING_DEPTH 8192

/* The characters a punctuation token holds. */
#define NVM_PUNCT_CHARS "=<>!~+-*/%^&|@.,;:#$?'"
/* The keywords that stay keywords when written raw, separated by spaces:
 * `r#self` is no identifier. */
#define NVM_NEVER_RAW "_ crate self super Self"

/* The tag byte of each token tree: of the input and of the answer. */
#define NVM_TAG_IDENT 0x00
#define NVM_TAG_PUNCT 0x01
#define NVM_TAG_LITERAL 0x02
#define NVM_TAG_GROUP 0x03
/* The input only. */
#define NVM_TAG_GROUP_END 0x04
/* The answer only. */
#define NVM_TAG_IDENT_AGAIN 0x05
#define NVM_TAG_LEAF 0x06
#define NVM_TAG_LEAF_AT 0x07
#define NVM_TAG_SUBGROUP 0x08
#define NVM_TAG_TOP 0x09
/* A refusal only. */
#define NVM_TAG_HOLE 0x0a

/* The bit of a tag of the answer after which a span follows. */
#define NVM_NEW_SPAN 0x80

/* Where a made span resolves. */
#define NVM_SITE_MIXED 1
#define NVM_SITE_CALL 2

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
