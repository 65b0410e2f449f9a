use super::rejection::FormRejection;
use super::{FromParams, FromRequest, Params};
use crate::async_trait;
use crate::body::Body;
use crate::http::Request;

/// A URL-encoded form body, parsed into `T` (see [`FromParams`]).
///
/// The request must say `content-type: application/x-www-form-urlencoded`
/// (parameters after a `;` are allowed); the body's pairs are read as
/// [`Params::from_urlencoded`] reads them.
#[derive(Debug, Default, Clone, Copy, PartialEq, Eq)]
pub struct Form<T>(pub T);

const FORM: &str = "application/x-www-form-urlencoded";

#[async_trait]
impl<S, T> FromRequest<S> for Form<T>
where
    S: Send + Sync,
    T: FromParams + Send,
{
    type Rejection = FormRejection;

    async fn from_request(req: Request<Body>, _state: &S) -> Result<Self, FormRejection> {
        let content_type = req.headers().get("content-type");
        let essence = content_type.map(|value| value.split(';').next().unwrap_or("").trim());
        if !essence.is_some_and(|essence| essence.eq_ignore_ascii_case(FORM)) {
            return Err(FormRejection::UnsupportedMediaType { content_type: content_type.map(str::to_owned) });
        }
        let params =
            Params::from_urlencoded(req.body().as_bytes()).map_err(|pair| FormRejection::InvalidUtf8 { pair })?;
        T::from_params(&params).map(Form).map_err(FormRejection::Params)
    }
}
