use core::convert::Infallible;

use super::{FromRef, FromRequestParts};
use crate::async_trait;
use crate::http::request::Parts;

/// The application state, or a piece of it.
///
/// Extracting `State<Inner>` while the application runs with state `Outer`
/// yields `State(Inner::from_ref(&outer))`; with `Inner = Outer` that is the
/// whole state, cloned.
#[derive(Debug, Default, Clone, Copy, PartialEq, Eq)]
pub struct State<S>(pub S);

impl<S> core::ops::Deref for State<S> {
    type Target = S;

    fn deref(&self) -> &S {
        &self.0
    }
}

impl<S> core::ops::DerefMut for State<S> {
    fn deref_mut(&mut self) -> &mut S {
        &mut self.0
    }
}

#[async_trait]
impl<Outer, Inner> FromRequestParts<Outer> for State<Inner>
where
    Outer: Send + Sync,
    Inner: FromRef<Outer> + Send,
{
    type Rejection = Infallible;

    async fn from_request_parts(_parts: &mut Parts, state: &Outer) -> Result<Self, Infallible> {
        Ok(State(Inner::from_ref(state)))
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::rt::block_on;

    #[derive(Clone, Debug, PartialEq)]
    struct Outer {
        name: &'static str,
        limit: u32,
    }

    impl FromRef<Outer> for u32 {
        fn from_ref(outer: &Outer) -> u32 {
            outer.limit
        }
    }

    fn extract<T: FromRequestParts<Outer>>(outer: &Outer) -> Result<T, T::Rejection> {
        let mut parts = Parts::default();
        block_on(T::from_request_parts(&mut parts, outer))
    }

    #[test]
    fn extracts_the_whole_state_and_pieces_of_it() {
        let outer = Outer { name: "app", limit: 7 };
        let State(whole) = extract::<State<Outer>>(&outer).unwrap();
        assert_eq!(whole, outer);
        let State(limit) = extract::<State<u32>>(&outer).unwrap();
        assert_eq!(limit, 7);
    }
}
