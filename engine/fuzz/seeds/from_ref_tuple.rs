pub struct Shared(pub u8, pub(crate) (A, B), &'static str, pub (C, D), (@ Vec<u8> @));
