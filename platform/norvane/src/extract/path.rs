use super::rejection::PathRejection;
use super::{FromParams, FromRequestParts, Params};
use crate::async_trait;
use crate::http::percent::decode;
use crate::http::request::Parts;

/// The captures of the matched route, parsed into `T` (see [`FromParams`]).
///
/// A router puts the captures into the request's extensions as
/// [`RouteCaptures`]; `Path` decodes them and builds `T`. A request without
/// them did not come through a router, and `Path` refuses it with a server
/// error.
#[derive(Debug, Default, Clone, Copy, PartialEq, Eq)]
pub struct Path<T>(pub T);

/// The captures of the matched route, as a router leaves them in the
/// request's extensions: each capture's name and its text as it stood in the
/// path, still percent-encoded, in the order of the route's template.
#[derive(Debug, Default, Clone, PartialEq, Eq)]
pub struct RouteCaptures {
    raw: Vec<(String, String)>,
}

impl<N: Into<String>, V: Into<String>> FromIterator<(N, V)> for RouteCaptures {
    fn from_iter<I: IntoIterator<Item = (N, V)>>(captures: I) -> RouteCaptures {
        RouteCaptures { raw: captures.into_iter().map(|(n, v)| (n.into(), v.into())).collect() }
    }
}

#[async_trait]
impl<S, T> FromRequestParts<S> for Path<T>
where
    S: Send + Sync,
    T: FromParams + Send,
{
    type Rejection = PathRejection;

    async fn from_request_parts(parts: &mut Parts, _state: &S) -> Result<Self, PathRejection> {
        let captures = parts.extensions.get::<RouteCaptures>().ok_or(PathRejection::NotRouted)?;
        let params = captures
            .raw
            .iter()
            .map(|(name, raw)| match decode(raw) {
                Some(value) => Ok((name.as_str(), value)),
                None => Err(PathRejection::InvalidUtf8 { name: name.clone() }),
            })
            .collect::<Result<Params, PathRejection>>()?;
        T::from_params(&params).map(Path).map_err(PathRejection::Params)
    }
}
