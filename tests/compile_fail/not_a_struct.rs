//! Only structs derive `FromRef`: enums and unions are refused at their
//! keyword, whatever visibility and attributes come before it.

use norvane_macros::FromRef;

#[derive(FromRef)]
pub enum Plain {
//~ ^^^^ expected `struct`
    A,
}

#[derive(FromRef)]
#[allow(dead_code)]
/// Documented.
pub(crate) enum Restricted {
//~        ^^^^ expected `struct`
    A(u8),
    B { b: u8 },
}

#[derive(FromRef)]
#[repr(C)]
pub union Union {
//~ ^^^^^ expected `struct`
    a: u32,
    b: f32,
}

#[derive(FromRef)]
#[repr(C)]
#[allow(dead_code)]
pub(crate) union RestrictedUnion {
//~        ^^^^^ expected `struct`
    a: u32,
}

mod inner {
    #[derive(norvane_macros::FromRef)]
    enum Private {}
//~ ^^^^ expected `struct`

    #[derive(norvane_macros::FromRef)]
    pub(in crate::not_a_struct) union InPath {
//~                             ^^^^^ expected `struct`
        a: u8,
    }
}
