//! A field whose attributes are wrong is reported, and the struct's other
//! fields still get their impls: the uses below compile, so the one error
//! is the only one.

use norvane::extract::FromRef;

#[derive(Clone)]
pub struct Db;

pub struct Key;

#[derive(FromRef)]
pub struct AppState {
    db: Db,
    /// The signing key.
    #[from_ref(skip)]
    #[allow(unused)]
    #[from_ref(skip)]
//~            ^^^^ `skip` specified more than once
    key: Key,
    name: &'static str,
    count: u32,
}

pub fn other_fields_keep_their_impls(state: &AppState) -> (Db, &'static str, u32) {
    (Db::from_ref(state), FromRef::from_ref(state), u32::from_ref(state))
}
