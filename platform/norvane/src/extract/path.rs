use super::rejection::PathRejection;
use super::{FromParams, FromRequestParts, Params};
use crate::async_trait;
use crate::http::request::Parts;

/// The captures of the matched route, parsed into `T` (see [`FromParams`]).
///
/// The [`Router`](crate::routing::Router) puts the captures into the
/// request's extensions; a request that did not come through it has none,
/// and `Path` refuses it with a server error.
#[derive(Debug, Default, Clone, Copy, PartialEq, Eq)]
pub struct Path<T>(pub T);

/// What the router leaves in the extensions: the decoded captures, or the
/// name of the first capture whose bytes were not UTF-8 once decoded.
#[derive(Debug, Clone)]
pub(crate) struct RouteCaptures(pub(crate) Result<Params, String>);

#[async_trait]
impl<S, T> FromRequestParts<S> for Path<T>
where
    S: Send + Sync,
    T: FromParams + Send,
{
    type Rejection = PathRejection;

    async fn from_request_parts(parts: &mut Parts, _state: &S) -> Result<Self, PathRejection> {
        match parts.extensions.get::<RouteCaptures>() {
            None => Err(PathRejection::NotRouted),
            Some(RouteCaptures(Err(name))) => Err(PathRejection::InvalidUtf8 { name: name.clone() }),
            Some(RouteCaptures(Ok(params))) => T::from_params(params).map(Path).map_err(PathRejection::Params),
        }
    }
}
