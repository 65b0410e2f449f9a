//! Errors about a type that a `macro_rules!` macro hands in as a fragment
//! (`$t:ty`) point at the caller's tokens, not at the fragment in the macro.

use norvane::extract::Extension;
use norvane_macros::{FromRef, FromRequest, FromRequestParts};

macro_rules! wrapper {
    ($name:ident($t:ty)) => {
        #[derive(FromRequest)]
        #[from_request(via(Extension))]
        pub struct $name<T>($t);
    };
}
wrapper!(NotTheParameter(Vec<T>));
//~                      ^^^^^^ #[derive(FromRequest)] only supports generics on tuple structs that have exactly one field of the generic type

macro_rules! fields {
    ($derive:ident $name:ident { $($field:ident: $t:ty),* }) => {
        #[derive($derive)]
        pub struct $name { $($field: $t),* }
    };
}

pub struct Unextractable;
fields!(FromRequestParts BadHead { fine: norvane::http::Method, bad: Unextractable });
//~                                                                  ^^^^^^^^^^^^^ the trait bound `Unextractable: FromRequestParts<S>` is not satisfied

pub struct Unclonable;
fields!(FromRef Pool { fine: u8, no_clone: Unclonable });
//~                                        ^^^^^^^^^^ no method named `clone` found for struct `Unclonable` in the current scope
