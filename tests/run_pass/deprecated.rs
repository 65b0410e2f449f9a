//! Deprecated items and fields under `#![deny(warnings)]`: the language's own
//! derives on them warn nothing, and neither does the code these derives
//! write, which names them where the compiler reports no deprecation. (The
//! code of the tests allows what it uses, item by item: an `allow` around
//! the derives would hide what they write.)

use norvane::extract::{Extension, FromParams, FromRef, FromRequest, FromRequestParts, Params, ParamsError, State};
use norvane_extra::routing::TypedPath;

use super::from_request::{request, run, run_parts, User};

#[derive(Clone, Debug, PartialEq)]
pub struct Config(pub u8);

#[deprecated]
#[derive(Clone, FromRef)]
pub struct OldState {
    pub config: Config,
    #[deprecated]
    pub retired: u8,
}

#[deprecated]
#[derive(FromRequestParts, Debug, PartialEq)]
pub struct OldFields {
    #[from_request(via(Extension))]
    pub user: User,
    #[deprecated]
    pub config: State<Config>,
}

#[deprecated]
#[derive(FromRequest, Debug, PartialEq)]
pub struct OldBody {
    pub body: String,
}

#[deprecated]
#[derive(FromRequestParts, Clone, Debug, PartialEq)]
#[from_request(via(Extension))]
pub struct OldWhole(pub u8);

#[deprecated]
#[derive(FromRequestParts, Clone, Debug, PartialEq)]
#[from_request(via(State))]
pub struct OldFromState(pub u8);

#[deprecated]
#[derive(FromRequestParts)]
#[from_request(via(Extension))]
pub struct OldWrapper<T>(pub T);

#[deprecated]
#[derive(FromRequestParts, Clone, Debug, PartialEq)]
#[from_request(via(Extension))]
pub enum OldMode {
    Fast,
}

#[deprecated]
#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/old/:id")]
pub struct OldPath {
    #[deprecated]
    pub id: u32,
}

#[deprecated]
#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/old/:id")]
pub struct OldTuple(#[deprecated] pub u32);

#[deprecated]
#[derive(TypedPath, Debug, PartialEq)]
#[typed_path("/old")]
pub struct OldUnit;

#[allow(deprecated)]
impl FromParams for OldPath {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        Ok(OldPath { id: params.parse("id")? })
    }
}

#[allow(deprecated)]
impl FromParams for OldTuple {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        params.parse("id").map(OldTuple)
    }
}

#[test]
#[allow(deprecated)]
fn deprecated_items_and_fields_derive_and_run() {
    let state = OldState { config: Config(7), retired: 1 };
    assert_eq!(Config::from_ref(&state), Config(7));
    assert_eq!(u8::from_ref(&state), 1);

    let req = || request("/", Some(User("ann")), b"text");
    let fields = run_parts::<OldFields, _>(req(), &Config(7));
    assert_eq!(fields, Ok(OldFields { user: User("ann"), config: State(Config(7)) }));
    assert_eq!(run::<OldBody, _, _>(req(), &()).ok(), Some(OldBody { body: "text".to_owned() }));
    let whole = || {
        let mut req = req();
        req.extensions_mut().insert(OldWhole(3));
        req.extensions_mut().insert(OldMode::Fast);
        req
    };
    assert_eq!(run_parts::<OldWhole, _>(whole(), &()).ok(), Some(OldWhole(3)));
    assert_eq!(run_parts::<OldMode, _>(whole(), &()).ok(), Some(OldMode::Fast));
    assert_eq!(run_parts::<OldFromState, _>(req(), &OldFromState(4)).ok(), Some(OldFromState(4)));
    assert_eq!(run_parts::<OldWrapper<User>, _>(req(), &()).ok().map(|w| w.0), Some(User("ann")));

    assert_eq!(OldPath { id: 5 }.to_string(), "/old/5");
    assert_eq!(OldTuple(6).to_string(), "/old/6");
    assert_eq!(OldUnit.to_string(), OldUnit::PATH);
}
