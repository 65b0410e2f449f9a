//! Generic structs are refused; the error covers the whole parameter list.

use norvane_macros::FromRef;

#[derive(FromRef)]
pub struct Lifetime<'a> {
//~                ^^^^ `#[derive(FromRef)]` doesn't support generics
    name: &'a str,
}

#[derive(FromRef)]
pub struct Type<T: Clone> {
//~            ^^^^^^^^^^ `#[derive(FromRef)]` doesn't support generics
    value: T,
}

#[derive(FromRef)]
pub struct Const<const N: usize> {
//~             ^^^^^^^^^^^^^^^^ `#[derive(FromRef)]` doesn't support generics
    bytes: [u8; N],
}

#[derive(FromRef)]
pub struct Mixed<'a, T: Into<Vec<u8>>, const N: usize = 4>(&'a T, [u8; N])
//~             ^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^ `#[derive(FromRef)]` doesn't support generics
where
    T: Clone;

#[derive(FromRef)]
pub struct Defaulted<T = u8>(T);
//~                 ^^^^^^^^ `#[derive(FromRef)]` doesn't support generics
