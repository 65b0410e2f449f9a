use super::rejection::QueryRejection;
use super::{FromParams, FromRequestParts, Params, ParamsError};
use crate::async_trait;
use crate::http::percent::decode_query;
use crate::http::request::Parts;

/// The query string, parsed into `T` (see [`FromParams`]).
///
/// The query is split at `&` into `name=value` pairs (a pair without `=` has
/// an empty value; empty pairs are dropped) and both sides are decoded, `+`
/// as a space. A request without a query has no pairs.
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
        let params = query_params(parts.uri.query().unwrap_or(""))?;
        T::from_params(&params).map(Query).map_err(QueryRejection::Params)
    }
}

fn query_params(query: &str) -> Result<Params, QueryRejection> {
    query
        .split('&')
        .filter(|pair| !pair.is_empty())
        .map(|pair| {
            let (name, value) = pair.split_once('=').unwrap_or((pair, ""));
            match (decode_query(name), decode_query(value)) {
                (Some(name), Some(value)) => Ok((name, value)),
                _ => Err(QueryRejection::InvalidUtf8 { pair: pair.to_owned() }),
            }
        })
        .collect()
}

impl From<ParamsError> for QueryRejection {
    fn from(error: ParamsError) -> QueryRejection {
        QueryRejection::Params(error)
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn splits_and_decodes_pairs() {
        let params = query_params("a=1&&b&c%3D=x+y%26z&a=2").unwrap();
        let pairs: Vec<_> = params.iter().collect();
        assert_eq!(pairs, [("a", "1"), ("b", ""), ("c=", "x y&z"), ("a", "2")]);
        assert_eq!(query_params("").unwrap().len(), 0);
        assert!(matches!(query_params("ok=1&bad=%FF"), Err(QueryRejection::InvalidUtf8 { pair }) if pair == "bad=%FF"));
    }
}
