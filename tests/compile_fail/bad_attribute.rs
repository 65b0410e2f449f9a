//! Malformed `#[from_ref]` attributes on fields are reported where they are.

use norvane_macros::FromRef;

#[derive(FromRef)]
pub struct NoArguments {
    #[from_ref]
//~   ^^^^^^^^ expected attribute arguments in parentheses: #[from_ref(...)]
    a: u8,
}

#[derive(FromRef)]
pub struct NameValue {
    #[from_ref = 1]
//~            ^ expected parentheses: #[from_ref(...)]
    a: u8,
}

#[derive(FromRef)]
pub struct UnknownWord {
    #[from_ref(ignore)]
//~            ^^^^^^ expected `skip`
    a: u8,
}

#[derive(FromRef)]
pub struct LeadingComma {
    #[from_ref(,skip)]
//~            ^ expected `skip`
    a: u8,
}

#[derive(FromRef)]
pub struct SkipTwice {
    #[from_ref(skip)]
    #[from_ref(skip)]
//~            ^^^^ `skip` specified more than once
    a: u8,
}

#[derive(FromRef)]
pub struct OnTupleField(u8, #[from_ref(ignore)] u16);
//~                                    ^^^^^^ expected `skip`
