//! The state that bench/build-cost derives `FromRef` on with both
//! norvane-macros and the baseline, to check that they write the same tokens.
//! `derives` is whichever of the two the checking crate depends on.
#![allow(dead_code)]

use std::sync::Arc;

use derives::FromRef;

#[derive(Clone)]
pub struct Pool;
#[derive(Clone)]
pub struct Config;
pub struct Key;

/// The application state.
#[derive(FromRef)]
pub struct AppState {
    /// The connection pool.
    pub pool: Arc<Pool>,
    config: Config,
    name: &'static str,
    bytes: (&'static [u8]),
    r#type: Vec<u8>,
    #[from_ref(skip)]
    key: Key,
    #[doc = "two skips in one attribute"]
    #[from_ref[skip, skip]]
    other_key: Key,
    #[from_ref()]
    limits: (u32, u32),
}

#[derive(FromRef)]
pub struct Local(u16, #[from_ref(skip)] Key, &'static str, pub(crate) Option<Config>);

#[derive(FromRef)]
pub struct Unit;
