//! `#[derive(FromRef)]`: one impl per field that is not skipped, cloning the
//! field unless its type is a reference.

use std::sync::{Arc, Mutex};

use norvane::extract::{FromRef, State};

use super::{extract, Mark, NotClone};

/// A shared handle, as a connection pool would be.
#[derive(Clone, Debug)]
pub struct Db(pub Arc<String>);

#[derive(Clone, Debug, PartialEq)]
pub struct Config {
    pub port: u16,
}

#[derive(FromRef)]
pub struct AppState {
    db: Db,
    config: Config,
    name: &'static str,
    #[from_ref(skip)]
    secret: NotClone,
    // Same type as `config`: without the skip the two impls would conflict.
    #[from_ref(skip)]
    fallback: Config,
    #[from_ref(skip)]
    token: Mark<1>,
}

fn app_state() -> AppState {
    AppState {
        db: Db(Arc::new("pool".to_owned())),
        config: Config { port: 8080 },
        name: "orders",
        secret: NotClone,
        fallback: Config { port: 0 },
        token: Mark,
    }
}

#[test]
fn named_fields_clone_into_their_own_type() {
    let state = app_state();
    let db = Db::from_ref(&state);
    assert!(Arc::ptr_eq(&db.0, &state.db.0), "the handle is cloned, not rebuilt");
    assert_eq!(Config::from_ref(&state), Config { port: 8080 });
    let name: &'static str = FromRef::from_ref(&state);
    assert!(core::ptr::eq(name, state.name));
    assert!(!has_from_ref!(Mark<1>, AppState), "skipped field got an impl");
}

#[test]
fn pieces_come_out_through_the_state_extractor() {
    let state = app_state();
    let State(config) = extract::<State<Config>, _>(&state);
    assert_eq!(config.port, 8080);
    let State(name) = extract::<State<&'static str>, _>(&state);
    assert_eq!(name, "orders");
    let State(db) = extract::<State<Db>, _>(&state);
    assert_eq!(Arc::strong_count(&db.0), 2);
}

#[derive(FromRef)]
pub struct Tuple(Db, Config, #[from_ref(skip)] NotClone, u64, #[from_ref(skip)] Mark<2>);

#[test]
fn tuple_fields_are_taken_by_index() {
    let tuple = Tuple(Db(Arc::new("t".to_owned())), Config { port: 1 }, NotClone, 64, Mark);
    assert!(Arc::ptr_eq(&Db::from_ref(&tuple).0, &tuple.0 .0));
    assert_eq!(Config::from_ref(&tuple), Config { port: 1 });
    assert_eq!(u64::from_ref(&tuple), 64);
    assert!(!has_from_ref!(Mark<2>, Tuple));
}

// Nothing to generate; each must still be accepted.
#[derive(FromRef)]
pub struct Unit;
#[derive(FromRef)]
pub struct EmptyNamed {}
#[derive(FromRef)]
pub struct EmptyTuple();

/// Has an inherent `clone` that returns something else than `Self`, so
/// `field.clone()` on a `&'static Odd` field would not type-check: reference
/// fields must be copied out as they are.
pub struct Odd(pub u8);

impl Odd {
    pub fn clone(&self) -> u32 {
        u32::from(self.0)
    }
}

static ODD: Odd = Odd(3);

#[derive(FromRef)]
pub struct References {
    odd: &'static Odd,
    bytes: &'static [u8],
    mark: &'static Mark<3>,
}

#[test]
fn reference_fields_are_copied_not_cloned() {
    let refs = References { odd: &ODD, bytes: b"abc", mark: &Mark };
    assert!(core::ptr::eq(<&Odd>::from_ref(&refs), &ODD));
    assert_eq!(<&[u8]>::from_ref(&refs), b"abc");
    assert!(has_from_ref!(&'static Mark<3>, References));
    assert!(!has_from_ref!(Mark<3>, References));
}

#[derive(FromRef)]
pub struct Where
where
    u32: Copy,
{
    db: Db,
}

#[derive(FromRef)]
pub struct WhereTuple(Mark<4>)
where
    u32: Copy;

#[test]
fn a_where_clause_without_generics_is_accepted() {
    let state = Where { db: Db(Arc::new("w".to_owned())) };
    assert_eq!(*Db::from_ref(&state).0, "w");
    assert_eq!(Mark::<4>::from_ref(&WhereTuple(Mark)), Mark);
}

#[derive(FromRef)]
#[from_ref(skip)]
pub struct SkipOnStruct {
    kept: Mark<5>,
}

#[derive(FromRef)]
pub struct AttributeForms {
    #[from_ref(skip, skip)]
    twice_in_one: Mark<6>,
    #[from_ref[skip]]
    brackets: Mark<7>,
    #[from_ref{skip}]
    braces: Mark<8>,
    #[from_ref()]
    empty: Mark<9>,
    #[from_ref(skip, skip)]
    not_clone: NotClone,
    #[from_ref[skip]]
    not_clone_2: NotClone,
    #[from_ref{skip}]
    not_clone_3: NotClone,
}

#[test]
fn attribute_forms() {
    for (form, has_impl, expected) in [
        ("#[from_ref(skip)] on the struct", has_from_ref!(Mark<5>, SkipOnStruct), true),
        ("#[from_ref(skip, skip)]", has_from_ref!(Mark<6>, AttributeForms), false),
        ("#[from_ref[skip]]", has_from_ref!(Mark<7>, AttributeForms), false),
        ("#[from_ref{skip}]", has_from_ref!(Mark<8>, AttributeForms), false),
        ("#[from_ref()]", has_from_ref!(Mark<9>, AttributeForms), true),
    ] {
        assert_eq!(has_impl, expected, "{form}");
    }
}

#[derive(FromRef)]
pub struct Documented {
    /// The pool.
    #[doc = "More about the pool."]
    #[allow(unused)]
    db: Db,
    #[cfg_attr(all(), from_ref(skip))]
    skipped_via_cfg_attr: Mark<12>,
    #[cfg(any())]
    compiled_out: NotClone,
    /// Documented and skipped.
    #[deprecated]
    #[from_ref(skip)]
    #[allow(unused)]
    old: Mark<13>,
}

#[test]
fn other_field_attributes_are_ignored() {
    #[allow(deprecated)]
    let state = Documented { db: Db(Arc::new("d".to_owned())), skipped_via_cfg_attr: Mark, old: Mark };
    assert_eq!(*Db::from_ref(&state).0, "d");
    assert!(!has_from_ref!(Mark<12>, Documented));
    assert!(!has_from_ref!(Mark<13>, Documented));
}

#[derive(FromRef)]
pub struct RawNames {
    r#type: Mark<10>,
    // A keyword from edition 2024 on, an identifier before.
    r#gen: Mark<11>,
    r#match: &'static str,
    // The generated method's own parameter is also called `state`.
    state: Config,
}

#[test]
fn raw_identifiers_as_field_names() {
    let state = RawNames { r#type: Mark, r#gen: Mark, r#match: "m", state: Config { port: 1 } };
    assert_eq!(Mark::<10>::from_ref(&state), Mark);
    assert_eq!(Mark::<11>::from_ref(&state), Mark);
    assert_eq!(<&str>::from_ref(&state), "m");
    assert_eq!(Config::from_ref(&state).port, 1);
}

#[derive(FromRef)]
pub struct FieldTypes {
    nested: Arc<Mutex<Vec<u8>>>,
    option: Option<Db>,
    array: [u16; 4],
    tuple: (u8, char),
    function: fn(u8) -> u8,
    path: ::std::string::String,
    boxed: Box<str>,
}

#[test]
fn field_types_of_any_shape() {
    fn double(x: u8) -> u8 {
        x * 2
    }
    let state = FieldTypes {
        nested: Arc::new(Mutex::new(vec![1])),
        option: None,
        array: [1, 2, 3, 4],
        tuple: (7, 'x'),
        function: double,
        path: "p".to_owned(),
        boxed: "b".into(),
    };
    assert!(Arc::ptr_eq(&Arc::<Mutex<Vec<u8>>>::from_ref(&state), &state.nested));
    assert!(Option::<Db>::from_ref(&state).is_none());
    assert_eq!(<[u16; 4]>::from_ref(&state), [1, 2, 3, 4]);
    assert_eq!(<(u8, char)>::from_ref(&state), (7, 'x'));
    assert_eq!(<fn(u8) -> u8>::from_ref(&state)(21), 42);
    assert_eq!(String::from_ref(&state), "p");
    assert_eq!(&*Box::<str>::from_ref(&state), "b");
}

#[test]
fn derive_inside_a_function_body() {
    #[derive(FromRef)]
    struct Local {
        db: Db,
        limit: u8,
        #[from_ref(skip)]
        key: NotClone,
    }
    #[derive(FromRef)]
    struct LocalTuple(Config);

    let local = Local { db: Db(Arc::new("local".to_owned())), limit: 3, key: NotClone };
    assert_eq!(*Db::from_ref(&local).0, "local");
    assert_eq!(u8::from_ref(&local), 3);
    let State(config) = extract::<State<Config>, _>(&LocalTuple(Config { port: 9 }));
    assert_eq!(config.port, 9);
}

// A state whose reference fields come in every shape the copy must see
// through: in parentheses, in a tuple struct, and handed in by a macro as a
// `$t:ty` fragment (an invisible group). Each comes back as the very
// reference stored, never as a clone of what it points to.
macro_rules! state_with_field_of {
    ($t:ty) => {
        #[derive(FromRef)]
        pub struct FromMacro {
            pub value: $t,
        }
    };
}
state_with_field_of!(&'static Config);

mod parenthesised {
    // The parentheses are the point here, not a style to lint; the derive's
    // implementation lands in this module too.
    #![allow(unused_parens)]

    use norvane_macros::FromRef;

    #[derive(FromRef)]
    pub struct Parenthesised {
        pub value: (&'static [u16]),
    }
}
use parenthesised::Parenthesised;

#[derive(FromRef)]
pub struct TupleOfReferences(pub &'static Config, #[from_ref(skip)] pub NotClone);

static CONFIG: Config = Config { port: 7 };
static PORTS: [u16; 2] = [80, 443];

#[test]
fn reference_fields_hand_back_the_stored_reference() {
    let from_macro = FromMacro { value: &CONFIG };
    let got: &'static Config = FromRef::from_ref(&from_macro);
    assert!(core::ptr::eq(got, &CONFIG));

    let parenthesised = Parenthesised { value: &PORTS };
    let got: &'static [u16] = FromRef::from_ref(&parenthesised);
    assert!(core::ptr::eq(got, &PORTS[..]));

    let tuple = TupleOfReferences(&CONFIG, NotClone);
    let got: &'static Config = FromRef::from_ref(&tuple);
    assert!(core::ptr::eq(got, &CONFIG));
}
