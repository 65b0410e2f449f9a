//! A field type without `Clone` cannot be cloned out of the state: rustc
//! reports it at the field's type.

use norvane_macros::FromRef;

pub struct NoClone;

#[derive(FromRef)]
pub struct AppState {
    ok: u8,
    no_clone: NoClone,
//~           ^^^^^^^ no method named `clone` found for struct `NoClone` in the current scope
}

#[derive(FromRef)]
pub struct Tuple(u8, NoClone);
//~                  ^^^^^^^ no method named `clone` found for struct `NoClone` in the current scope
