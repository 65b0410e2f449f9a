//! The C ABI of the engine (`engine/include/norvane_macros.h`): its wire
//! constants, the two functions, and the answer's buffer, which the engine
//! allocates and frees.

use std::ptr;
use std::slice;

pub(super) const WIRE_VERSION: u8 = 3;

// The input's trees.
pub(super) const TAG_IDENT: u8 = 0x00;
pub(super) const TAG_PUNCT: u8 = 0x01;
pub(super) const TAG_LITERAL: u8 = 0x02;
pub(super) const TAG_GROUP: u8 = 0x03;
pub(super) const TAG_GROUP_END: u8 = 0x04;
// The answer's, besides the first four.
pub(super) const TAG_IDENT_AGAIN: u8 = 0x05;
pub(super) const TAG_LEAF: u8 = 0x06;
pub(super) const TAG_LEAF_AT: u8 = 0x07;
pub(super) const TAG_SUBGROUP: u8 = 0x08;
pub(super) const TAG_TOP: u8 = 0x09;
pub(super) const TAG_HOLE: u8 = 0x0a;

/// The bit of an answer's tag after which a span follows.
pub(super) const NEW_SPAN: u8 = 0x80;

pub(super) const SITE_MIXED: u8 = 1;
pub(super) const SITE_CALL: u8 = 2;

pub(super) const STATUS_OK: u32 = 0;
pub(super) const STATUS_COMPILE_ERROR: u32 = 1;
pub(super) const STATUS_INTERNAL_ERROR: u32 = 2;

/// The input's span ids are below this.
pub(super) const SPAN_ID_LIMIT: usize = 1 << 31;

#[repr(C)]
struct NvmBuffer {
    data: *mut u8,
    len: usize,
}

extern "C" {
    // Returns one of the `nvm_status` values.
    fn nvm_expand(derive: u32, input: *const u8, input_len: usize, out: *mut NvmBuffer) -> u32;
    fn nvm_buffer_free(buffer: *mut NvmBuffer);
}

/// The engine's answer, freed on every path out, panics included.
pub(super) struct Answer(NvmBuffer);

impl Answer {
    pub(super) fn bytes(&self) -> &[u8] {
        if self.0.data.is_null() || self.0.len == 0 {
            return &[];
        }
        // SAFETY: `nvm_expand` filled the buffer with `len` initialised bytes
        // that stay valid until `nvm_buffer_free`, which only `drop` calls.
        unsafe { slice::from_raw_parts(self.0.data, self.0.len) }
    }
}

impl Drop for Answer {
    fn drop(&mut self) {
        // SAFETY: the buffer is either the empty one made in `expand` or the
        // one `nvm_expand` filled, and it is freed once.
        unsafe { nvm_buffer_free(&mut self.0) }
    }
}

/// One call of the engine: the derive numbered `derive` on the input `wire`;
/// the status and the answer.
pub(super) fn expand(derive: u32, wire: &[u8]) -> (u32, Answer) {
    let mut answer = Answer(NvmBuffer { data: ptr::null_mut(), len: 0 });
    // SAFETY: `wire` is a live allocation of `wire.len()` bytes for the whole
    // call, and `answer.0` is a valid, writable `nvm_buffer`; the engine
    // reads the one, fills the other, and keeps neither.
    let status = unsafe { nvm_expand(derive, wire.as_ptr(), wire.len(), &mut answer.0) };
    (status, answer)
}
