#[derive(FromRequest)]
union Bits {
    a: u8,
}

#[derive(FromRequestParts)]
struct TwoParams<A, B>(A);

#[derive(FromRequest)]
struct Borrowed<'a>(&'a u8);

#[derive(FromRequest)]
struct Sized<const N: usize>([u8; N]);

#[derive(FromRequest)]
struct Named<T> {
    x: T,
}

#[derive(FromRequest)]
struct Pair<T>(T, T);

#[derive(FromRequest)]
struct NotTheParam<T>(Vec<T>);

#[derive(FromRequest)]
struct NotAPath<T>(&'static T);

#[derive(FromRequest)]
struct Bounded<T>(T)
where
    T: Clone;

// The generics are checked before the attributes are read.
#[derive(FromRequest)]
#[from_request(bogus)]
struct Both<A, B>(A, B);

#[derive(FromRequestParts)]
struct NoVia<T>(T);

#[derive(FromRequest)]
#[from_request(via(Json),, rejection(R))]
struct DoubleComma;

#[derive(FromRequest)]
#[from_request(Via(Json))]
struct Cased;

#[derive(FromRequest)]
#[from_request(state(A))]
#[from_request(via(Json), state(B))]
struct StateTwice;

#[derive(FromRequest)]
struct FieldKeys {
    a: A,
    #[from_request(rejection(R))]
    b: B,
    #[from_request(via(X), via(Y))]
    c: C,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
struct ViaBoth {
    a: A,
    #[from_request(via(Extension))]
    b: B,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
enum ViaOnVariant {
    A,
    #[from_request(via(Extension))]
    B,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
enum ViaInsideVariant {
    A(#[from_request(via(Extension))] u8),
    #[from_request(via(Extension))]
    B,
}

#[derive(FromRequestParts)]
enum Generic<T> {
    A(T),
}

#[derive(FromRequest)]
enum EmptyWhere where {
    A,
}

#[derive(FromRequest)]
#[from_request(rejection(R))]
enum RejectionAlone {
    A,
}

#[derive(FromRequest)]
enum NoAttribute {
    A,
}
