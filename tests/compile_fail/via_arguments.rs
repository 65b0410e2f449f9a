//! A `via` names the extractor alone: the derive applies it to the type it
//! extracts, so arguments written with it are refused, over the arguments.

use norvane::extract::{Extension, Form, State};
use norvane_macros::{FromRequest, FromRequestParts};

pub struct NewBookmark;

#[derive(FromRequest)]
#[from_request(via(Form<NewBookmark>))]
//~                    ^^^^^^^^^^^^^ `via` takes the extractor without generic arguments: write `via(Form)`
pub struct Bookmark;

#[derive(Clone)]
pub struct User;

#[derive(FromRequestParts)]
pub struct Session {
    #[from_request(via(norvane::extract::Extension<User>))]
//~                                               ^^^^^^ `via` takes the extractor without generic arguments: write `via(Extension)`
    pub user: User,
}

#[derive(FromRequest)]
#[from_request(via(Form))]
pub enum Choice {
    #[from_request(via(Extension::<User>))]
//~                               ^^^^^^ `via` takes the extractor without generic arguments: write `via(Extension)`
    A,
}

#[derive(Clone)]
pub struct Config;

#[derive(FromRequestParts)]
#[from_request(via(State<Config>))]
//~                     ^^^^^^^^ `via` takes the extractor without generic arguments: write `via(State)`
pub struct Settings;

// Silences the unused imports of a file that only refers to them in attributes.
pub type Used = (Extension<User>, Form<NewBookmark>, State<Config>);
