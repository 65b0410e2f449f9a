//! The run-pass checks of `norvane-macros` under edition 2024.

#[path = "../run_pass/mod.rs"]
mod run_pass;
