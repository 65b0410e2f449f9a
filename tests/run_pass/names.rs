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

/// A request `GET target` with a form body and a `u8` extension.
fn request(target: &str, form: &'static [u8]) -> Request<Body> {
    let mut request = Request::builder()
        .uri(target)
        .header("content-type", "application/x-www-form-urlencoded")
        .body(Body::from(form));
    request.extensions_mut().insert(7u8);
    request
}

/// Items named like the implementation's parameters (`S` for the state, `M`
/// for the marker of `FromRequest`, `T` for a wrapper's type), and paths of
/// that name where the derive writes them.
mod parameter_names {
    use norvane::extract::{Extension, Form, State};
    use norvane::http::Method;
    use norvane_macros::{FromRequest, FromRequestParts, TypedPath};

    /// A struct, an enum and a typed path named `S`.
    pub mod state {
        use super::*;

        #[derive(FromRequestParts, Debug, PartialEq)]
        pub struct S {
            pub method: Method,
        }

        pub mod in_enum {
            use super::*;

            #[derive(FromRequest, Debug, PartialEq)]
            #[from_request(via(Form))]
            pub enum S {
                Any,
            }

            impl ::norvane::extract::FromParams for S {
                fn from_params(_: &::norvane::extract::Params) -> Result<Self, ::norvane::extract::ParamsError> {
                    Ok(S::Any)
                }
            }
        }

        pub mod in_path {
            use super::*;

            #[derive(TypedPath, Debug, PartialEq)]
            #[typed_path("/s")]
            pub struct S;
        }
    }

    /// A field's `via` through a module named `S`.
    pub mod field_via {
        #[allow(non_snake_case)]
        pub mod S {
            pub use norvane::extract::Extension;
        }

        #[derive(norvane_macros::FromRequestParts, Debug, PartialEq)]
        pub struct Marked {
            #[from_request(via(S::Extension))]
            pub mark: u8,
        }
    }

    /// A rejection named `S`.
    pub mod rejection {
        use super::*;
        use norvane::extract::rejection::MissingExtension;
        use norvane::response::{IntoResponse, Response};

        #[derive(Debug, PartialEq)]
        pub struct S(pub String);

        impl From<MissingExtension> for S {
            fn from(rejection: MissingExtension) -> S {
                S(rejection.to_string())
            }
        }

        impl IntoResponse for S {
            fn into_response(self) -> Response {
                self.0.into_response()
            }
        }

        #[derive(FromRequestParts, Clone, Debug, PartialEq)]
        #[from_request(via(Extension), rejection(S))]
        pub struct Mark(pub u16);
    }

    /// Itself through `State` under `FromRequest`, named like the marker.
    #[derive(FromRequest, Clone, Debug, PartialEq)]
    #[from_request(via(State))]
    pub struct M {
        pub debug: bool,
    }

    /// A wrapper named `T` (which the standard derives cannot take), and one
    /// through an extractor named `T`.
    #[derive(FromRequest)]
    #[from_request(via(Form))]
    pub struct T<T>(pub T);

    pub mod via {
        pub use norvane::extract::Form as T;

        #[derive(norvane_macros::FromRequest, Debug, PartialEq)]
        #[from_request(via(T))]
        pub struct Wrapped<U>(pub U);
    }
}

#[derive(Debug, PartialEq)]
struct Page(u32);

impl norvane::extract::FromParams for Page {
    fn from_params(params: &norvane::extract::Params) -> Result<Self, norvane::extract::ParamsError> {
        params.parse("page").map(Page)
    }
}

#[test]
fn items_named_like_the_implementations_parameters() {
    use norvane::extract::FromRequest;
    use norvane::http::Method;
    use parameter_names::*;

    let head = |target| request(target, b"").into_parts().0;
    let parts = |target| norvane::rt::block_on(state::S::from_request_parts(&mut head(target), &()));
    assert_eq!(parts("/"), Ok(state::S { method: Method::Get }));
    let marked = norvane::rt::block_on(field_via::Marked::from_request_parts(&mut head("/"), &()));
    assert_eq!(marked, Ok(field_via::Marked { mark: 7 }));
    let any = norvane::rt::block_on(state::in_enum::S::from_request(request("/", b""), &()));
    assert!(matches!(any, Ok(state::in_enum::S::Any)));
    assert_eq!(extract::<state::in_path::S>("/s"), Ok(state::in_path::S));

    let mark = norvane::rt::block_on(rejection::Mark::from_request_parts(&mut head("/"), &()));
    assert!(matches!(mark, Err(rejection::S(ref message)) if message.contains("Mark")), "{mark:?}");

    let m = M { debug: true };
    assert_eq!(norvane::rt::block_on(M::from_request(request("/", b""), &m)), Ok(m.clone()));
    let t = norvane::rt::block_on(T::<Page>::from_request(request("/", b"page=3"), &()));
    assert!(matches!(t, Ok(T(Page(3)))));
    let wrapped = norvane::rt::block_on(via::Wrapped::<Page>::from_request(request("/", b"page=4"), &()));
    assert_eq!(wrapped, Ok(via::Wrapped(Page(4))));
}
