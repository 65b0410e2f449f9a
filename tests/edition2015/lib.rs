//! The derives in a crate of edition 2015, on names that later editions
//! reserve. The code they write resolves like the macro's own, of a later
//! edition, wherever it is located; the names taken from the input stay the
//! crate's. (The tests name the framework from the crate root: hence its
//! `extern crate`.)

#![deny(warnings)]
#![allow(dead_code, non_camel_case_types)]

extern crate norvane;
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
