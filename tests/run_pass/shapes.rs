//! Shapes of request-extractor input that the derives must read through:
//! field types written through a trait (a qualified self), and generic
//! wrappers whose parameter has bounds of its own.

use norvane::body::Body;
use norvane::extract::{Extension, Form, FromParams, FromRequest, FromRequestParts, Params, ParamsError};
use norvane::http::Request;
use norvane::rt::block_on;

/// Names the framework's types through a trait, as code generic over its
/// types would.
pub trait Types {
    type State<T>;
    type Option<T>;
}

pub struct Pick;

impl Types for Pick {
    type State<T> = norvane::extract::State<T>;
    type Option<T> = Option<T>;
}

#[derive(Clone, Debug, PartialEq)]
pub struct App {
    name: &'static str,
}

#[derive(Clone, Debug, PartialEq)]
pub struct User(&'static str);

/// The state is `App`, and the extension is optional: a request without it
/// still extracts.
#[derive(FromRequestParts)]
struct Qualified {
    app: <Pick as Types>::State<App>,
    user: <Pick as Types>::Option<Extension<User>>,
}

#[test]
fn qualified_self_types_name_the_state_and_the_optional_fields() {
    let app = App { name: "app" };
    let run = |user: Option<User>| {
        let mut request = Request::builder().uri("/").body(Body::empty());
        if let Some(user) = user {
            request.extensions_mut().insert(user);
        }
        let Ok(q) = block_on(Qualified::from_request_parts(&mut request.into_parts().0, &app)) else {
            panic!("refused");
        };
        (q.app.0, q.user.map(|Extension(user)| user))
    };
    assert_eq!(run(Some(User("ann"))), (app.clone(), Some(User("ann"))));
    assert_eq!(run(None), (app.clone(), None));
}

/// Bounded wrappers: the bounds the extractor needs, on the wrapper's own
/// parameter (named `U`, written `T` in the implementation).
#[derive(FromRequestParts)]
#[from_request(via(Extension))]
struct Shared<U: Clone + Send + Sync + 'static>(U);

#[derive(FromRequest)]
#[from_request(via(Form))]
struct Submitted<U: FromParams + Send = Login>(U);

#[derive(Debug, PartialEq)]
struct Login {
    name: String,
}

impl FromParams for Login {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        Ok(Login { name: params.parse("name")? })
    }
}

#[test]
fn bounded_wrappers_keep_their_bounds() {
    let mut request = Request::builder().uri("/").body(Body::empty());
    request.extensions_mut().insert(User("bob"));
    let shared = block_on(<Shared<User> as FromRequestParts<()>>::from_request_parts(&mut request.into_parts().0, &()));
    assert!(matches!(shared, Ok(Shared(User("bob")))));

    let request = Request::builder()
        .header("content-type", "application/x-www-form-urlencoded")
        .body(Body::from(&b"name=ann"[..]));
    let submitted = block_on(<Submitted as FromRequest<()>>::from_request(request, &()));
    assert!(matches!(submitted, Ok(Submitted(Login { name })) if name == "ann"));
}
