//! Programs that must compile warning-free and behave as written. Both
//! tests/edition2021 and tests/edition2024 compile these files, so every
//! check here runs under both editions.

#![deny(warnings)]
#![allow(dead_code)]
// A plain `cargo build` of the crate (the reproducibility checks make one)
// compiles the fixtures without the tests that use them.
#![cfg_attr(not(test), allow(unused_imports, unused_macros))]

use core::marker::PhantomData;

use norvane::extract::FromRef;

/// `has_from_ref!(T, S)` is true exactly when `T: FromRef<S>` holds. It picks
/// between the two traits below by method resolution on concrete types, so a
/// missing impl is a `false` rather than a compile error: that is how the
/// checks tell that a skipped field really got no impl.
macro_rules! has_from_ref {
    ($piece:ty, $state:ty) => {{
        #[allow(unused_imports)]
        use crate::run_pass::{Implemented as _, NotImplemented as _};
        (&crate::run_pass::Probe::<$piece, $state>(::core::marker::PhantomData)).has_from_ref()
    }};
}

mod debug_attrs;
mod deprecated;
mod from_ref;
mod from_request;
mod hostile;
mod macro_written;
mod names;
mod shapes;
mod typed_path;

pub(crate) struct Probe<T, S>(pub(crate) PhantomData<fn() -> (T, S)>);

pub(crate) trait Implemented {
    fn has_from_ref(&self) -> bool {
        true
    }
}

impl<T: FromRef<S>, S> Implemented for Probe<T, S> {}

pub(crate) trait NotImplemented {
    fn has_from_ref(&self) -> bool {
        false
    }
}

impl<T, S> NotImplemented for &Probe<T, S> {}

/// A distinct `Clone` type per `N`, for fields whose impl is looked for by type.
#[derive(Clone, Debug, PartialEq)]
pub struct Mark<const N: u8>;

/// No `Clone`: an impl of `FromRef` for a field of this type would not compile.
pub struct NotClone;

/// Extracts `T` from the request head through the stand-in's `FromRequestParts`.
fn extract<T, S>(state: &S) -> T
where
    T: norvane::extract::FromRequestParts<S, Rejection = core::convert::Infallible>,
{
    let mut parts =
        norvane::http::Request::builder().uri("/anything").body(norvane::body::Body::empty()).into_parts().0;
    match norvane::rt::block_on(T::from_request_parts(&mut parts, state)) {
        Ok(value) => value,
        Err(never) => match never {},
    }
}

#[test]
fn the_probe_tells_impls_apart() {
    struct S;
    impl FromRef<S> for Mark<0> {
        fn from_ref(_: &S) -> Self {
            Mark
        }
    }
    assert!(has_from_ref!(Mark<0>, S));
    assert!(!has_from_ref!(Mark<1>, S));
    // The blanket impl: every `Clone` type comes from a reference to itself.
    assert!(has_from_ref!(Mark<1>, Mark<1>));
}
