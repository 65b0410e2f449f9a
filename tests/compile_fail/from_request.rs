//! The request-extractor derives: what they refuse, where they say it, and
//! where rustc reports what only it can see.

use norvane::extract::{Query, State};
use norvane_macros::{FromRequest, FromRequestParts};

pub struct AppA;
pub struct AppB;

// Two state types: the implementation is still written, and the error sits
// on the derive.
#[derive(FromRequest)]
//~      ^^^^^^^^^^^ can't infer state type, please add `#[from_request(state(MyStateType))]` attribute
pub struct TwoStates {
    a: State<AppA>,
    b: State<AppB>,
}

pub struct NotAnExtractor;

// A field that is no extractor is reported at its type.
#[derive(FromRequestParts)]
pub struct BadField {
    fine: Query<String>,
    bad: NotAnExtractor,
//~      ^^^^^^^^^^^^^^ the trait bound `NotAnExtractor: FromRequestParts<S>` is not satisfied
}

#[derive(FromRequest)]
pub struct Wrapper<T>(T);
//~                ^ #[derive(FromRequest)] only supports generics when used with #[from_request(via)]

#[derive(FromRequestParts)]
pub struct TwoParams<A, B>(A, B);
//~                 ^^^^^^ #[derive(FromRequestParts)] only supports 0 or 1 generic type parameters

#[derive(FromRequest)]
//~      ^^^^^^^^^^^ missing `#[from_request(via(...))]`
pub enum NoVia {
    A,
}

#[derive(FromRequest)]
#[from_request(via(Query), rejection(String), state(AppA), via(Query))]
//~                                                        ^^^ `via` specified more than once
pub struct Twice;

#[derive(FromRequest)]
#[from_request(via(Query))]
pub enum Variants {
    A,
    #[from_request(via(Query))]
//~                ^^^ `#[from_request(via(...))]` cannot be used on variants
    B,
}
