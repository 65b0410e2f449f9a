/// A state.
/** Block doc. */
#[derive(Clone)]
pub struct Documented {
    /// The pool.
    pool: Pool,
    //! not allowed here, but lexed
    raw: r"raw",
}
