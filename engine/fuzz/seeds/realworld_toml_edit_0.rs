#[doc = r" A view into a single empty location in a `IndexMap`."] pub struct InlineVacantEntry<'a> { entry: indexmap::map::VacantEntry<'a, InternalString, TableKeyValue>, key: Option<Key>, }
