//! The checks name the handler where no use of it counts: one that nothing
//! routes is still unused, in a debug build as in a release one.

#![deny(dead_code)]

use norvane::debug_handler;

#[debug_handler]
async fn unrouted() -> &'static str {
//~      ^^^^^^^^ function `unrouted` is never used
    "nobody asks"
}
