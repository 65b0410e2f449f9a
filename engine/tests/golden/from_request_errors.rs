// A union is refused at its keyword, which stands after the derive so that
// an annotation can point at it.
#[derive(FromRequest)] union Bits {
//~                    ^ expected `struct` or `enum`
    a: u8,
}

#[derive(FromRequestParts)]
struct TwoParams<A, B>(A);
//~             ^ #[derive(FromRequestParts)] only supports 0 or 1 generic type parameters

#[derive(FromRequest)]
struct Borrowed<'a>(&'a u8);
//~             ^ #[derive(FromRequest)] doesn't support structs that are generic over lifetimes

#[derive(FromRequest)]
struct Sized<const N: usize>([u8; N]);
//~          ^ #[derive(FromRequest)] doesn't support structs that have const generics

#[derive(FromRequest)]
struct Named<T> {
//~             ^ #[derive(FromRequest)] doesn't support named fields for generic structs. Use a tuple struct instead
    x: T,
}

#[derive(FromRequest)]
struct Pair<T>(T, T);
//~           ^ #[derive(FromRequest)] only supports generics on tuple structs that have exactly one field

#[derive(FromRequest)]
struct NotTheParam<T>(Vec<T>);
//~                   ^ #[derive(FromRequest)] only supports generics on tuple structs that have exactly one field of the generic type

#[derive(FromRequest)]
struct NotAPath<T>(&'static T);
//~                ^ Expected type path

#[derive(FromRequest)]
struct Bounded<T>(T) where
//~                  ^ #[derive(FromRequest)] doesn't support structs with `where` clauses
    T: Clone;

// The generics are checked before the attributes are read.
#[derive(FromRequest)]
#[from_request(bogus)]
struct Both<A, B>(A, B);
//~        ^ #[derive(FromRequest)] only supports 0 or 1 generic type parameters

#[derive(FromRequestParts)]
struct NoVia<T>(T);
//~          ^ #[derive(FromRequestParts)] only supports generics when used with #[from_request(via)]

#[derive(FromRequest)]
#[from_request(via(Json),, rejection(R))]
//~                      ^ expected one of: `via`, `rejection`, `state`
struct DoubleComma;

#[derive(FromRequest)]
#[from_request(Via(Json))]
//~            ^ expected one of: `via`, `rejection`, `state`
struct Cased;

#[derive(FromRequest)]
#[from_request(state(A))]
#[from_request(via(Json), state(B))]
//~                       ^ `state` specified more than once
struct StateTwice;

#[derive(FromRequest)]
struct FieldKeys {
    a: A,
    #[from_request(rejection(R))]
//~                ^ expected `via`
    b: B,
    #[from_request(via(X), via(Y))]
    c: C,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
struct ViaBoth {
    a: A,
    #[from_request(via(Extension))]
//~                ^ `#[from_request(via(...))]` on a field cannot be used together with `#[from_request(...)]` on the container
    b: B,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
enum ViaOnVariant {
    A,
    #[from_request(via(Extension))]
//~                ^ `#[from_request(via(...))]` cannot be used on variants
    B,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
enum ViaInsideVariant {
    A(#[from_request(via(Extension))] u8),
//~                  ^ `#[from_request(via(...))]` cannot be used inside variants
    #[from_request(via(Extension))]
    B,
}

#[derive(FromRequestParts)]
enum Generic<T> {
//~         ^ `#[derive(FromRequestParts)]` on enums don't support generics
    A(T),
}

#[derive(FromRequest)]
//~      ^ `#[derive(FromRequest)]` on enums don't support generics
enum EmptyWhere where {
    A,
}

#[derive(FromRequest)]
#[from_request(rejection(R))]
//~            ^ cannot use `rejection` without `via`
enum RejectionAlone {
    A,
}

#[derive(FromRequest)]
//~      ^ missing `#[from_request(via(...))]`
enum NoAttribute {
    A,
}
