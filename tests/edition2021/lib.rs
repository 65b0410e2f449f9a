//! The run-pass checks of `norvane-macros` under edition 2021.

#[path = "../run_pass/mod.rs"]
mod run_pass;
