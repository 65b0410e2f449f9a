//! A router: route templates matched against request paths, and the
//! captures they leave for the path extractor.
//!
//! A template is the path with variable segments: `:name` takes one
//! non-empty segment, `*name` the rest of the path (every segment after it,
//! joined with `/`); any other segment must be equal. The captures keep the
//! text as it stood in the path, still percent-encoded;
//! [`Path`](crate::extract::Path) decodes them.

use crate::body::Body;
use crate::extract::RouteCaptures;
use crate::http::{Request, StatusCode};
use crate::response::{IntoResponse, Response};

/// The captures of `path` under the route template `template`, in the
/// template's order; `None` when the path does not match.
pub fn captures(template: &str, path: &str) -> Option<RouteCaptures> {
    let mut found = Vec::new();
    let mut segments = path.split('/');
    for piece in template.split('/') {
        if let Some(name) = piece.strip_prefix('*') {
            found.push((name, segments.by_ref().collect::<Vec<_>>().join("/")));
            return Some(found.into_iter().collect());
        }
        let segment = segments.next()?;
        match piece.strip_prefix(':') {
            Some(name) if !segment.is_empty() => found.push((name, segment.to_owned())),
            None if piece == segment => {}
            _ => return None,
        }
    }
    segments.next().is_none().then(|| found.into_iter().collect())
}

type Handler<S> = Box<dyn Fn(Request<Body>, &S) -> Response + Send + Sync>;

/// Routes each request to the first route whose template matches its path.
pub struct Router<S> {
    routes: Vec<(String, Handler<S>)>,
}

impl<S> Default for Router<S> {
    fn default() -> Self {
        Router { routes: Vec::new() }
    }
}

impl<S> Router<S> {
    /// A router without routes.
    pub fn new() -> Router<S> {
        Router::default()
    }

    /// Adds a route: requests whose path matches `template` go to `handler`.
    pub fn route(
        mut self,
        template: &str,
        handler: impl Fn(Request<Body>, &S) -> Response + Send + Sync + 'static,
    ) -> Router<S> {
        self.routes.push((template.to_owned(), Box::new(handler)));
        self
    }

    /// Answers a request: the first matching route's handler runs with the
    /// route's captures in the request's extensions; no match is a 404.
    pub fn call(&self, mut request: Request<Body>, state: &S) -> Response {
        let path = request.uri().path().to_owned();
        for (template, handler) in &self.routes {
            if let Some(found) = captures(template, &path) {
                request.extensions_mut().insert(found);
                return handler(request, state);
            }
        }
        StatusCode::NOT_FOUND.into_response()
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::extract::{FromRequestParts, Path};
    use crate::rt::block_on;

    #[test]
    fn templates_match_segment_by_segment() {
        let cases: [(&str, &str, Option<&[(&str, &str)]>); 7] = [
            ("/users/:id", "/users/7", Some(&[("id", "7")])),
            ("/users/:id", "/users/", None),
            ("/users/:id", "/users/7/posts", None),
            ("/files/*rest", "/files/a/b%20c", Some(&[("rest", "a/b%20c")])),
            ("/files/*rest", "/files/", Some(&[("rest", "")])),
            ("/a/:x/c", "/a/b/d", None),
            ("/", "/", Some(&[])),
        ];
        for (template, path, expected) in cases {
            let expected = expected.map(|pairs| pairs.iter().copied().collect::<RouteCaptures>());
            assert_eq!(captures(template, path), expected, "{template} {path}");
        }
    }

    #[test]
    fn a_request_goes_to_the_first_matching_route_with_its_captures() {
        let router =
            Router::<()>::new().route("/users/new", |_, _| "form".into_response()).route("/users/:id", |req, state| {
                let (mut parts, _) = req.into_parts();
                match block_on(Path::<u32>::from_request_parts(&mut parts, state)) {
                    Ok(Path(id)) => format!("user {id}").into_response(),
                    Err(rejection) => rejection.into_response(),
                }
            });
        let answer = |target: &str| {
            let response = router.call(Request::builder().uri(target).body(Body::empty()), &());
            (response.status().as_u16(), String::from_utf8(response.into_body().into_bytes()).unwrap())
        };
        assert_eq!(answer("/users/new"), (200, "form".into()));
        assert_eq!(answer("/users/%37"), (200, "user 7".into()));
        assert_eq!(answer("/users/x").0, 400);
        assert_eq!(answer("/teams/1").0, 404);
    }
}
