//! `#[debug_handler]` and `#[debug_middleware]` hand the item back with its
//! spans intact, so errors in it point into the user's code.

use norvane_macros::{debug_handler, debug_middleware};

#[debug_handler]
pub async fn handler() -> u8 {
    "not a number"
//~ ^^^^^^^^^^^^^^ mismatched types
}

#[debug_middleware(ignored)]
pub fn middleware(next: u8) -> bool {
    next
//~ ^^^^ mismatched types
}
