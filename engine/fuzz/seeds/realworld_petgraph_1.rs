#[doc = r" Iterator for a node's dominators."] pub struct DominatorsIter<'a, N> where N: 'a + Copy + Eq + Hash, { dominators: &'a Dominators<N>, node: Option<N>, }
