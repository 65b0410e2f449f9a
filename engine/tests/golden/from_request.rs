// Field by field: head extractors before the body, optional, fallible and
// `via` fields, a custom rejection, a tuple struct, a unit struct.
#[derive(FromRequest)]
struct Signup {
    user: User,
    query: Option<Query<Params>>,
    json: Result<Json<Form>, JsonRejection>,
    #[from_request(via(Extension))]
    config: Config,
    body: String,
}

#[derive(FromRequestParts)]
#[from_request(rejection(MyRejection))]
struct Head(State<AppState>, Method, Option<TypedHeader<Host>>);

#[derive(FromRequest)]
struct Nothing;

#[derive(FromRequest)]
struct OnlyBody {
    body: String,
}

#[derive(FromRequestParts)]
#[from_request(state(AppState))]
struct Explicit {
    a: State<Other>,
}

// A unit struct may carry one type parameter; it is not carried over.
#[derive(FromRequestParts)]
struct Marker<T>;

// The state stays ambiguous: the implementation, then an error.
#[derive(FromRequest)]
struct TwoStates {
    a: State<A>,
    #[from_request(via(State))]
    b: B,
}

// Whole struct through another extractor.
#[derive(FromRequest)]
#[from_request(via(Json))]
struct Payload {
    name: String,
}

#[derive(FromRequestParts)]
#[from_request(via(Query), rejection(MyRejection), state(AppState))]
struct Search {
    q: String,
}

#[derive(FromRequest)]
#[from_request(via(Json), rejection(MyRejection))]
struct Wrapper<U: Clone = u8>(U);

#[derive(FromRequest)]
#[from_request(via(norvane::extract::State))]
struct AppState {
    db: Db,
}

#[derive(FromRequestParts)]
#[from_request(via(State))]
struct PartsState;

// Enums through another extractor.
#[derive(FromRequest)]
#[from_request(via(Json))]
enum Command {
    Start,
    Stop(u8),
    Move { x: i32 } = 3,
}

#[derive(FromRequestParts)]
#[from_request(via(State), rejection(MyRejection))]
enum Mode {}
