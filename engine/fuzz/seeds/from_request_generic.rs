#[from_request(state(S))]
struct Generic<S: Send + Sync, T>
where
    T: Clone + 'static,
{
    state: State<S>,
    value: T,
}
