//! The derives in a crate of edition 2015, on names that later editions
//! reserve. The code they write resolves like the macro's own, of a later
//! edition, wherever it is located; the names taken from the input stay the
//! crate's. (The tests name the framework from the crate root: hence its
//! `extern crate`.)
//!
//! The crate is also a library whose macro writes deriving items that name
//! its types through `$crate` (`dollar_crate_items!`): it runs here, at the
//! root and in a module, and in the crates of later editions that take this
//! one as a dependency.

#![deny(warnings)]
#![allow(dead_code, non_camel_case_types)]

extern crate norvane;
extern crate norvane_extra;
#[macro_use]
extern crate norvane_macros;

use norvane::extract::Extension;

#[derive(Clone, Debug, PartialEq)]
pub struct dyn(pub u8);

#[derive(Clone, FromRef)]
pub struct async {
    async: u8,
    await: u16,
    dyn: dyn,
    try: Vec<dyn>,
}

#[derive(Clone, FromRef)]
pub struct Tuple(fn(dyn) -> dyn, &'static str);

#[derive(Debug, PartialEq)]
pub struct Page(pub u32);

impl norvane::extract::FromParams for Page {
    fn from_params(params: &norvane::extract::Params) -> Result<Self, norvane::extract::ParamsError> {
        params.parse("page").map(Page)
    }
}

#[derive(Clone, Debug, PartialEq)]
pub struct User(pub &'static str);

// Field by field, written at each field's type: `.await` and the locals there
// are the derive's own, not this edition's identifiers.
#[derive(FromRequestParts, Debug, PartialEq)]
pub struct Head {
    async: norvane::http::Method,
    page: Option<norvane::extract::Query<Page>>,
    fallible: Result<norvane::extract::Query<Page>, norvane::extract::rejection::QueryRejection>,
    #[from_request(via(Extension))]
    await: User,
}

#[derive(FromRequest, Debug, PartialEq)]
pub struct Whole {
    dyn: norvane::http::Method,
    #[from_request(via(Extension))]
    user: User,
    try: String,
}

// What `dollar_crate_items!` names through `$crate`.
#[doc(hidden)]
pub mod dollar {
    pub use norvane::body::Body;
    pub use norvane::extract::rejection::{MissingExtension, PathRejection};
    pub use norvane::extract::{Extension, FromParams, FromRef, FromRequestParts, Params, ParamsError, State};
    pub use norvane::http::request::Parts;
    pub use norvane::http::Request;
    pub use norvane::rt::block_on;
    pub use norvane_extra::routing::TypedPath;
    pub use User;

    use norvane::response::{IntoResponse, Response};

    #[derive(Clone, Debug, PartialEq)]
    pub struct Config(pub u8);

    pub type Id = u32;

    /// Bounds the parameter of a wrapper.
    pub trait Marker {}

    impl Marker for User {}

    /// A rejection of the library's, from every extractor's rejection.
    #[derive(Debug, Default, PartialEq)]
    pub struct Rejection(pub &'static str);

    impl From<core::convert::Infallible> for Rejection {
        fn from(never: core::convert::Infallible) -> Rejection {
            match never {}
        }
    }

    impl From<MissingExtension> for Rejection {
        fn from(_: MissingExtension) -> Rejection {
            Rejection("no extension")
        }
    }

    impl From<PathRejection> for Rejection {
        fn from(_: PathRejection) -> Rejection {
            Rejection("no path")
        }
    }

    impl IntoResponse for Rejection {
        fn into_response(self) -> Response {
            self.0.into_response()
        }
    }

    /// A request for `target`, routed to `template` when it matches, with
    /// `User("ann")` and `extension` in its extensions.
    pub fn parts<T: Clone + Send + Sync + 'static>(template: &str, target: &str, extension: T) -> Parts {
        let mut request = Request::builder().uri(target).extension(User("ann")).extension(extension);
        if let Some(captures) = norvane::routing::captures(template, target) {
            request = request.extension(captures);
        }
        request.body(Body::empty()).into_parts().0
    }
}

/// Deriving items as a library's macro writes them: each path or type that a
/// derive copies from its input names this crate's items through `$crate`,
/// and a test runs what the derives write.
#[macro_export]
macro_rules! dollar_crate_items {
    () => {
        // A field type of FromRef.
        #[derive(Clone, $crate::dollar::FromRef)]
        pub struct DollarState {
            pub config: $crate::dollar::Config,
        }

        // `state(...)` and a `rejection(...)`; field types, one with a `via(...)`.
        #[derive($crate::dollar::FromRequestParts, Debug, PartialEq)]
        #[from_request(state($crate::dollar::Config), rejection($crate::dollar::Rejection))]
        pub struct DollarFields {
            pub config: $crate::dollar::State<$crate::dollar::Config>,
            #[from_request(via($crate::dollar::Extension))]
            pub user: $crate::dollar::User,
        }

        // The whole struct through a `via(...)`, with a `rejection(...)`.
        #[derive($crate::dollar::FromRequestParts, Clone, Debug, PartialEq)]
        #[from_request(via($crate::dollar::Extension), rejection($crate::dollar::Rejection))]
        pub struct DollarWhole(pub u8);

        // A wrapper whose parameter is bounded by a trait of the library.
        #[derive($crate::dollar::FromRequestParts)]
        #[from_request(via($crate::dollar::Extension))]
        pub struct DollarWrapper<T: $crate::dollar::Marker>(pub T);

        // An enum through a `via(...)`, with a `rejection(...)`.
        #[derive($crate::dollar::FromRequestParts, Clone, Debug, PartialEq)]
        #[from_request(via($crate::dollar::Extension), rejection($crate::dollar::Rejection))]
        pub enum DollarMode {
            Fast,
        }

        // A typed path's field type and `rejection(...)`, and a unit one's.
        #[derive($crate::dollar::TypedPath, Debug, PartialEq)]
        #[typed_path("/dollar/:id", rejection($crate::dollar::Rejection))]
        pub struct DollarPath {
            pub id: $crate::dollar::Id,
        }

        impl $crate::dollar::FromParams for DollarPath {
            fn from_params(params: &$crate::dollar::Params) -> Result<DollarPath, $crate::dollar::ParamsError> {
                Ok(DollarPath { id: params.parse("id")? })
            }
        }

        #[derive($crate::dollar::TypedPath, Debug, PartialEq)]
        #[typed_path("/dollar", rejection($crate::dollar::Rejection))]
        pub struct DollarUnit;

        #[test]
        fn items_naming_their_crate_through_dollar_crate_run() {
            use $crate::dollar::{
                block_on, parts, Config, FromRef, FromRequestParts, Rejection, State, TypedPath, User,
            };

            assert_eq!(Config::from_ref(&DollarState { config: Config(7) }), Config(7));

            let mut head = parts("/", "/", ());
            let fields = block_on(DollarFields::from_request_parts(&mut head, &Config(7)));
            assert_eq!(fields, Ok(DollarFields { config: State(Config(7)), user: User("ann") }));

            let mut whole = parts("/", "/", DollarWhole(3));
            assert_eq!(block_on(DollarWhole::from_request_parts(&mut whole, &())), Ok(DollarWhole(3)));
            let missing = block_on(DollarWhole::from_request_parts(&mut head, &()));
            assert_eq!(missing, Err(Rejection("no extension")));

            let wrapped = block_on(DollarWrapper::<User>::from_request_parts(&mut head, &()));
            assert_eq!(wrapped.ok().map(|wrapper| wrapper.0), Some(User("ann")));

            let mut head = parts("/", "/", DollarMode::Fast);
            assert_eq!(block_on(DollarMode::from_request_parts(&mut head, &())), Ok(DollarMode::Fast));

            assert_eq!(DollarPath { id: 5 }.to_string(), "/dollar/5");
            let mut head = parts(DollarPath::PATH, "/dollar/5", ());
            assert_eq!(block_on(DollarPath::from_request_parts(&mut head, &())), Ok(DollarPath { id: 5 }));
            let mut head = parts(DollarPath::PATH, "/elsewhere", ());
            assert_eq!(block_on(DollarPath::from_request_parts(&mut head, &())), Err(Rejection("no path")));

            assert_eq!(DollarUnit.to_string(), DollarUnit::PATH);
            let mut head = parts("/", "/dollar", ());
            assert_eq!(block_on(DollarUnit::from_request_parts(&mut head, &())), Ok(DollarUnit));
            let mut head = parts("/", "/", ());
            assert_eq!(block_on(DollarUnit::from_request_parts(&mut head, &())), Err(Rejection::default()));
        }
    };
}

dollar_crate_items!();

pub mod nested {
    dollar_crate_items!();
}

// Deprecated items named by later editions' keywords: those names cannot
// take the resolution at which the compiler reports no deprecation (the
// keywords there are a later edition's), so the implementations that name
// them allow the lint instead.
pub mod deprecated {
    use norvane::extract::{FromParams, Params, ParamsError};

    #[deprecated]
    #[derive(Clone, FromRef)]
    pub struct try {
        pub field: u8,
    }

    #[deprecated]
    #[derive(FromRequestParts)]
    pub struct await {
        pub method: norvane::http::Method,
    }

    #[deprecated]
    #[derive(FromRequest)]
    pub struct dyn {
        pub body: String,
    }

    #[deprecated]
    #[derive(TypedPath)]
    #[typed_path("/async/:id")]
    pub struct async {
        pub id: u32,
    }

    #[allow(deprecated)]
    impl FromParams for async {
        fn from_params(params: &Params) -> Result<async, ParamsError> {
            Ok(async { id: params.parse("id")? })
        }
    }
}

macro_rules! typed_fields {
    ($name:ident { $($field:ident: $t:ty),* }) => {
        #[derive(FromRequest, Debug, PartialEq)]
        pub struct $name { $($field: $t),* }
    };
}
typed_fields!(MacroWritten { method: norvane::http::Method, body: String });

#[cfg(test)]
mod tests {
    use super::*;
    use norvane::body::Body;
    use norvane::extract::{FromRef, FromRequest, FromRequestParts, Query};
    use norvane::http::{Method, Request};
    use norvane::rt::block_on;

    fn request() -> Request<Body> {
        let mut req = Request::builder().method(Method::Post).uri("/?page=4").body(Body::from(&b"text"[..]));
        req.extensions_mut().insert(User("ann"));
        req
    }

    #[test]
    fn request_extractors_are_extracted_field_by_field() {
        let (mut parts, _) = request().into_parts();
        let head = block_on(Head::from_request_parts(&mut parts, &())).unwrap();
        let expected =
            Head { async: Method::Post, page: Some(Query(Page(4))), fallible: Ok(Query(Page(4))), await: User("ann") };
        assert_eq!(head, expected);
        let whole = block_on(<Whole as FromRequest<(), _>>::from_request(request(), &())).ok();
        assert_eq!(whole, Some(Whole { dyn: Method::Post, user: User("ann"), try: "text".to_owned() }));
        let made = block_on(<MacroWritten as FromRequest<(), _>>::from_request(request(), &())).ok();
        assert_eq!(made, Some(MacroWritten { method: Method::Post, body: "text".to_owned() }));
    }

    #[test]
    fn fields_named_by_later_keywords_get_their_impls() {
        let state = async { async: 1, await: 2, dyn: dyn(3), try: vec![dyn(4)] };
        assert_eq!(<u8 as FromRef<async>>::from_ref(&state), 1);
        assert_eq!(<u16 as FromRef<async>>::from_ref(&state), 2);
        assert_eq!(<dyn as FromRef<async>>::from_ref(&state), dyn(3));
        assert_eq!(<Vec<dyn> as FromRef<async>>::from_ref(&state), vec![dyn(4)]);
    }

    #[test]
    fn a_type_named_dyn_in_a_tuple_struct() {
        fn twice(d: dyn) -> dyn {
            dyn(d.0 * 2)
        }
        let state = Tuple(twice, "x");
        assert_eq!(<fn(dyn) -> dyn as FromRef<Tuple>>::from_ref(&state)(dyn(2)), dyn(4));
        assert_eq!(<&'static str as FromRef<Tuple>>::from_ref(&state), "x");
    }
}
