/// Produces `Self` from a reference to `T`.
///
/// The application state implements this for each piece a handler may ask
/// for, so that `State<Piece>` can be extracted from `State<AppState>`.
/// `#[derive(FromRef)]` writes one impl per field of the state struct.
pub trait FromRef<T> {
    /// Converts to this type from a reference to the input type.
    fn from_ref(input: &T) -> Self;
}

impl<T: Clone> FromRef<T> for T {
    fn from_ref(input: &T) -> Self {
        input.clone()
    }
}
