//! `FromRef` in a crate of edition 2015, on names that later editions reserve.
//! The generated paths begin with `::norvane`, which edition 2015 resolves
//! from the crate root: hence the `extern crate`.

#![deny(warnings)]
#![allow(dead_code, non_camel_case_types)]

extern crate norvane;
#[macro_use]
extern crate norvane_macros;

#[derive(Clone, Debug, PartialEq)]
pub struct dyn(pub u8);

#[derive(Clone, FromRef)]
pub struct async {
    async: u8,
    await: u16,
    dyn: dyn,
    try: Vec<dyn>,
}

#[derive(Clone, FromRef)]
pub struct Tuple(fn(dyn) -> dyn, &'static str);

#[cfg(test)]
mod tests {
    use super::*;
    use norvane::extract::FromRef;

    #[test]
    fn fields_named_by_later_keywords_get_their_impls() {
        let state = async { async: 1, await: 2, dyn: dyn(3), try: vec![dyn(4)] };
        assert_eq!(<u8 as FromRef<async>>::from_ref(&state), 1);
        assert_eq!(<u16 as FromRef<async>>::from_ref(&state), 2);
        assert_eq!(<dyn as FromRef<async>>::from_ref(&state), dyn(3));
        assert_eq!(<Vec<dyn> as FromRef<async>>::from_ref(&state), vec![dyn(4)]);
    }

    #[test]
    fn a_type_named_dyn_in_a_tuple_struct() {
        fn twice(d: dyn) -> dyn {
            dyn(d.0 * 2)
        }
        let state = Tuple(twice, "x");
        assert_eq!(<fn(dyn) -> dyn as FromRef<Tuple>>::from_ref(&state)(dyn(2)), dyn(4));
        assert_eq!(<&'static str as FromRef<Tuple>>::from_ref(&state), "x");
    }
}
