//! Errors come out as the compile error they are meant to be even where
//! the user's module shadows the names the error path could have used.

#![allow(unused_macros)]

mod core {}
mod std {}
macro_rules! compile_error {
    ($($t:tt)*) => {};
}

#[derive(norvane_macros::FromRef)]
pub struct Generic<T>(T);
//~               ^^^ `#[derive(FromRef)]` doesn't support generics

#[derive(norvane_macros::FromRef)]
pub struct BadField {
    #[from_ref(nope)]
//~            ^^^^ expected `skip`
    field: u8,
}
