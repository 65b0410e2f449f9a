use core::fmt;
use core::str::FromStr;

use crate::http::percent::decode_query;

/// Named text values taken from a request, already percent-decoded: the
/// captures of a route, in template order, or the pairs of a query string,
/// in the order they came.
#[derive(Debug, Default, Clone, PartialEq, Eq)]
pub struct Params {
    pairs: Vec<(String, String)>,
}

impl Params {
    /// The pairs of a query string or a form body (`a=1&b=x+y`): split at
    /// `&` into `name=value` pairs (a pair without `=` has an empty value;
    /// empty pairs are dropped), both sides decoded with `+` as a space.
    /// Fails with the first pair that is not UTF-8 once decoded.
    pub fn from_urlencoded(input: &[u8]) -> Result<Params, String> {
        input
            .split(|&byte| byte == b'&')
            .filter(|pair| !pair.is_empty())
            .map(|pair| {
                let (name, value) = match pair.iter().position(|&byte| byte == b'=') {
                    Some(at) => (&pair[..at], &pair[at + 1..]),
                    None => (pair, &[][..]),
                };
                match (decode_query(name), decode_query(value)) {
                    (Some(name), Some(value)) => Ok((name, value)),
                    _ => Err(String::from_utf8_lossy(pair).into_owned()),
                }
            })
            .collect()
    }

    /// The first value for `name`.
    pub fn get(&self, name: &str) -> Option<&str> {
        self.pairs.iter().find(|(n, _)| n == name).map(|(_, v)| v.as_str())
    }

    /// Every `(name, value)` pair in order.
    pub fn iter(&self) -> impl Iterator<Item = (&str, &str)> {
        self.pairs.iter().map(|(n, v)| (n.as_str(), v.as_str()))
    }

    /// The number of pairs.
    pub fn len(&self) -> usize {
        self.pairs.len()
    }

    /// Whether there are no pairs.
    pub fn is_empty(&self) -> bool {
        self.pairs.is_empty()
    }

    /// The first value for `name`, parsed.
    pub fn parse<T>(&self, name: &str) -> Result<T, ParamsError>
    where
        T: FromStr,
        T::Err: fmt::Display,
    {
        let value = self.get(name).ok_or_else(|| ParamsError::Missing { name: name.to_owned() })?;
        parse_value(name, value)
    }

    /// The value at `index`, parsed, whatever its name.
    pub fn parse_at<T>(&self, index: usize) -> Result<T, ParamsError>
    where
        T: FromStr,
        T::Err: fmt::Display,
    {
        let (name, value) =
            self.pairs.get(index).ok_or(ParamsError::Count { expected: index + 1, found: self.len() })?;
        parse_value(name, value)
    }

    /// Fails unless there are exactly `expected` pairs.
    pub fn expect_len(&self, expected: usize) -> Result<(), ParamsError> {
        match self.len() {
            found if found == expected => Ok(()),
            found => Err(ParamsError::Count { expected, found }),
        }
    }
}

fn parse_value<T>(name: &str, value: &str) -> Result<T, ParamsError>
where
    T: FromStr,
    T::Err: fmt::Display,
{
    value.parse().map_err(|error: T::Err| ParamsError::Invalid {
        name: name.to_owned(),
        value: value.to_owned(),
        reason: error.to_string(),
    })
}

impl<N: Into<String>, V: Into<String>> FromIterator<(N, V)> for Params {
    fn from_iter<I: IntoIterator<Item = (N, V)>>(pairs: I) -> Params {
        Params { pairs: pairs.into_iter().map(|(n, v)| (n.into(), v.into())).collect() }
    }
}

/// Builds a value from [`Params`]; what [`Path`](super::Path) and
/// [`Query`](super::Query) parse into.
///
/// A single value takes the only pair there must be; a tuple takes the pairs
/// by position; a struct usually reads its fields by name with
/// [`Params::parse`].
pub trait FromParams: Sized {
    /// Does the building.
    fn from_params(params: &Params) -> Result<Self, ParamsError>;
}

impl FromParams for Params {
    fn from_params(params: &Params) -> Result<Self, ParamsError> {
        Ok(params.clone())
    }
}

macro_rules! single_values {
    ($($ty:ty)*) => {$(
        impl FromParams for $ty {
            fn from_params(params: &Params) -> Result<Self, ParamsError> {
                params.expect_len(1)?;
                params.parse_at(0)
            }
        }
    )*};
}

single_values!(String bool char u8 u16 u32 u64 usize i8 i16 i32 i64 isize);

macro_rules! tuples {
    ($(($($t:ident $i:tt)+))*) => {$(
        impl<$($t),+> FromParams for ($($t,)+)
        where
            $($t: FromStr, $t::Err: fmt::Display,)+
        {
            fn from_params(params: &Params) -> Result<Self, ParamsError> {
                params.expect_len([$($i),+].len())?;
                Ok(($(params.parse_at::<$t>($i)?,)+))
            }
        }
    )*};
}

tuples!((A 0) (A 0 B 1) (A 0 B 1 C 2));

/// Why [`Params`] did not make the value asked for.
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum ParamsError {
    /// No value has this name.
    Missing {
        /// The name looked for.
        name: String,
    },
    /// The value does not parse.
    Invalid {
        /// Its name.
        name: String,
        /// The text.
        value: String,
        /// What the parser said.
        reason: String,
    },
    /// There are more or fewer values than the type takes.
    Count {
        /// How many the type takes.
        expected: usize,
        /// How many there are.
        found: usize,
    },
}

impl fmt::Display for ParamsError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            ParamsError::Missing { name } => write!(f, "missing parameter `{name}`"),
            ParamsError::Invalid { name, value, reason } => write!(f, "parameter `{name}` = {value:?}: {reason}"),
            ParamsError::Count { expected, found } => write!(f, "expected {expected} parameters, found {found}"),
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    fn params(pairs: &[(&str, &str)]) -> Params {
        pairs.iter().copied().collect()
    }

    #[test]
    fn single_values_and_tuples_take_values_by_position() {
        assert_eq!(u32::from_params(&params(&[("id", "7")])), Ok(7));
        assert_eq!(<(String, i64)>::from_params(&params(&[("a", "x"), ("b", "-3")])), Ok(("x".into(), -3)));
        for (pairs, error) in [
            (&[][..], "expected 1 parameters, found 0"),
            (&[("a", "1"), ("b", "2")], "expected 1 parameters, found 2"),
            (&[("id", "x7")], "parameter `id` = \"x7\": invalid digit found in string"),
        ] {
            assert_eq!(u32::from_params(&params(pairs)).unwrap_err().to_string(), error);
        }
    }

    #[test]
    fn urlencoded_pairs_are_split_and_decoded() {
        let params = Params::from_urlencoded(b"a=1&&b&c%3D=x+y%26z&a=2&d==").unwrap();
        let pairs: Vec<_> = params.iter().collect();
        assert_eq!(pairs, [("a", "1"), ("b", ""), ("c=", "x y&z"), ("a", "2"), ("d", "=")]);
        assert_eq!(Params::from_urlencoded(b"").unwrap().len(), 0);
        assert_eq!(Params::from_urlencoded(b"ok=1&bad=%FF&x=\xff"), Err("bad=%FF".to_owned()));
        assert_eq!(Params::from_urlencoded(b"raw=\xff"), Err("raw=\u{fffd}".to_owned()));
    }

    #[test]
    fn fields_are_read_by_name() {
        let p = params(&[("page", "2"), ("q", "rust"), ("page", "3")]);
        assert_eq!(p.parse::<u8>("page"), Ok(2), "the first of repeated names");
        assert_eq!(p.parse::<u8>("size"), Err(ParamsError::Missing { name: "size".into() }));
        assert_eq!(
            p.parse::<u8>("q").unwrap_err().to_string(),
            "parameter `q` = \"rust\": invalid digit found in string"
        );
    }
}
