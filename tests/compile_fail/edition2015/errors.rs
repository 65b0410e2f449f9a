//! A derive's error in a crate of edition 2015, where a path that begins
//! with `::` names an item of the crate root: the error is rendered with the
//! engine's own resolution, so the user reads its message at its place.

#[derive(norvane_macros::FromRequest)]
#[from_request(via(norvane::extract::Query), via(norvane::extract::Form))]
//~                                          ^^^ `via` specified more than once
pub struct Twice;

#[derive(norvane_macros::FromRef)]
pub struct Generic<T>(T);
//~               ^^^ `#[derive(FromRef)]` doesn't support generics
