use super::rejection::QueryRejection;
use super::{FromParams, FromRequestParts, Params};
use crate::async_trait;
use crate::http::request::Parts;

/// The query string, parsed into `T` (see [`FromParams`]).
///
/// The pairs are read as [`Params::from_urlencoded`] reads them. A request
/// without a query has no pairs.
#[derive(Debug, Default, Clone, Copy, PartialEq, Eq)]
pub struct Query<T>(pub T);

#[async_trait]
impl<S, T> FromRequestParts<S> for Query<T>
where
    S: Send + Sync,
    T: FromParams + Send,
{
    type Rejection = QueryRejection;

    async fn from_request_parts(parts: &mut Parts, _state: &S) -> Result<Self, QueryRejection> {
        let query = parts.uri.query().unwrap_or("");
        let params = Params::from_urlencoded(query.as_bytes()).map_err(|pair| QueryRejection::InvalidUtf8 { pair })?;
        T::from_params(&params).map(Query).map_err(QueryRejection::Params)
    }
}
