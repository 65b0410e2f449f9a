use super::rejection::MissingExtension;
use super::FromRequestParts;
use crate::async_trait;
use crate::http::request::Parts;

/// A value of type `T` attached to the request (see
/// [`Extensions`](crate::http::Extensions)), cloned out of it.
#[derive(Debug, Default, Clone, Copy, PartialEq, Eq)]
pub struct Extension<T>(pub T);

#[async_trait]
impl<S, T> FromRequestParts<S> for Extension<T>
where
    S: Send + Sync,
    T: Clone + Send + Sync + 'static,
{
    type Rejection = MissingExtension;

    async fn from_request_parts(parts: &mut Parts, _state: &S) -> Result<Self, MissingExtension> {
        match parts.extensions.get::<T>() {
            Some(value) => Ok(Extension(value.clone())),
            None => Err(MissingExtension { type_name: core::any::type_name::<T>() }),
        }
    }
}
