//! Names of the user's that generated code must not take for its own: the
//! language items it calls (`Ok`, `Err`, `Send`, `Sync`, `write!`) shadowed
//! in the user's module or missing from it, and items named like the
//! implementation's own type parameters.

use norvane::body::Body;
use norvane::extract::FromRequestParts;
use norvane::http::{Request, StatusCode, Uri};
use norvane_extra::routing::TypedPath;

/// `T` extracted from a request for `target`, routed to `T::PATH`.
fn extract<T: TypedPath + FromRequestParts<()>>(target: &str) -> Result<T, T::Rejection> {
    let mut request = Request::builder().uri(target);
    if let Some(captures) = norvane::routing::captures(T::PATH, Uri::new(target).path()) {
        request = request.extension(captures);
    }
    let mut parts = request.body(Body::empty()).into_parts().0;
    norvane::rt::block_on(T::from_request_parts(&mut parts, &()))
}

/// `FromParams` for a struct of one field `id`, in absolute paths only.
macro_rules! from_id {
    ($ty:ident) => {
        impl ::norvane::extract::FromParams for $ty {
            fn from_params(
                params: &::norvane::extract::Params,
            ) -> ::std::result::Result<Self, ::norvane::extract::ParamsError> {
                ::std::result::Result::Ok($ty { id: params.parse("id")? })
            }
        }
    };
}

/// The user's module imports functions named `Ok` and `Err` by name (as
/// error-handling crates export them for closures), declares traits `Send`
/// and `Sync` and a `write!` macro of its own.
mod shadowed {
    use norvane_macros::TypedPath;

    mod results {
        #![allow(non_snake_case)]
        pub fn Ok<T>(value: T) -> Option<T> {
            Some(value)
        }
        pub fn Err<T>(_: T) -> Option<T> {
            None
        }
    }
    use self::results::{Err, Ok};

    pub trait Send {}
    pub trait Sync {}

    #[allow(unused_macros)]
    macro_rules! write {
        ($($any:tt)*) => {
            compile_error!("the user's `write!`")
        };
    }

    #[derive(TypedPath, Debug, PartialEq)]
    #[typed_path("/shadowed/:id")]
    pub struct Named {
        pub id: u32,
    }

    from_id!(Named);

    #[derive(TypedPath, Debug, PartialEq)]
    #[typed_path("/shadowed")]
    pub struct Unit;

    // The module's own names still mean what the user wrote.
    pub fn own_names() -> (Option<u8>, Option<u8>) {
        (Ok(1), Err(2))
    }
}

/// A module without the prelude: only `.to_string()`, a method call the
/// display writes, needs its trait in scope.
mod bare {
    #![no_implicit_prelude]
    use ::norvane_macros::TypedPath;
    use ::std::string::ToString;

    #[derive(TypedPath)]
    #[typed_path("/bare/:id")]
    pub struct Named {
        pub id: u32,
    }

    from_id!(Named);

    #[derive(TypedPath)]
    #[typed_path("/bare")]
    pub struct Unit;

    pub fn rendered(id: u32) -> ::std::string::String {
        Named { id }.to_string()
    }
}

#[test]
fn typed_paths_call_the_language_items_by_absolute_paths() {
    assert_eq!(shadowed::own_names(), (Some(1), None));
    assert_eq!(shadowed::Named { id: 7 }.to_string(), "/shadowed/7");
    assert_eq!(extract::<shadowed::Named>("/shadowed/7"), Ok(shadowed::Named { id: 7 }));
    assert_eq!(shadowed::Unit.to_string(), "/shadowed");
    assert_eq!(extract::<shadowed::Unit>("/shadowed"), Ok(shadowed::Unit));
    assert_eq!(extract::<shadowed::Unit>("/elsewhere"), Err(StatusCode::NOT_FOUND));

    assert_eq!(bare::rendered(3), "/bare/3");
    assert_eq!(extract::<bare::Named>("/bare/3").map(|n| n.id).ok(), Some(3));
    assert_eq!(bare::Unit.to_string(), "/bare");
    assert!(extract::<bare::Unit>("/bare").is_ok());
    assert_eq!(extract::<bare::Unit>("/bare/x").err(), Some(StatusCode::NOT_FOUND));
}
