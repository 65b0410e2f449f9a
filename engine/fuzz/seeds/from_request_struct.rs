#[from_request(via(Extract), rejection(Rejected), state(AppState))]
pub struct Args {
    #[from_request(via(Query))]
    query: Params,
    user: User,
    state: State<AppState>,
    body: String,
}
