use core::any::{Any, TypeId};
use core::fmt;
use std::collections::HashMap;

/// Values attached to a request, at most one of each type. Middleware and
/// routing put them there; the `Extension` extractor and `Path` read them.
#[derive(Default)]
pub struct Extensions {
    map: HashMap<TypeId, Box<dyn Stored>>,
}

/// What the map holds: a value it can clone and look at as `Any`.
trait Stored: Send + Sync {
    fn clone_box(&self) -> Box<dyn Stored>;
    fn as_any(&self) -> &dyn Any;
    fn as_any_mut(&mut self) -> &mut dyn Any;
    fn into_any(self: Box<Self>) -> Box<dyn Any>;
}

impl<T: Clone + Send + Sync + 'static> Stored for T {
    fn clone_box(&self) -> Box<dyn Stored> {
        Box::new(self.clone())
    }

    fn as_any(&self) -> &dyn Any {
        self
    }

    fn as_any_mut(&mut self) -> &mut dyn Any {
        self
    }

    fn into_any(self: Box<Self>) -> Box<dyn Any> {
        self
    }
}

impl Extensions {
    /// An empty map.
    pub fn new() -> Extensions {
        Extensions::default()
    }

    /// Stores `value`, handing back the value of its type that was there.
    pub fn insert<T: Clone + Send + Sync + 'static>(&mut self, value: T) -> Option<T> {
        let old = self.remove::<T>();
        self.map.insert(TypeId::of::<T>(), Box::new(value));
        old
    }

    /// The value of type `T`, if there is one.
    pub fn get<T: 'static>(&self) -> Option<&T> {
        self.map.get(&TypeId::of::<T>()).and_then(|stored| (**stored).as_any().downcast_ref())
    }

    /// The value of type `T`, for changing.
    pub fn get_mut<T: 'static>(&mut self) -> Option<&mut T> {
        self.map.get_mut(&TypeId::of::<T>()).and_then(|stored| (**stored).as_any_mut().downcast_mut())
    }

    /// Takes the value of type `T` out.
    pub fn remove<T: 'static>(&mut self) -> Option<T> {
        let stored = self.map.remove(&TypeId::of::<T>())?;
        stored.into_any().downcast().ok().map(|value| *value)
    }

    /// The number of values.
    pub fn len(&self) -> usize {
        self.map.len()
    }

    /// Whether there are no values.
    pub fn is_empty(&self) -> bool {
        self.map.is_empty()
    }
}

impl Clone for Extensions {
    fn clone(&self) -> Extensions {
        Extensions { map: self.map.iter().map(|(id, stored)| (*id, (**stored).clone_box())).collect() }
    }
}

impl fmt::Debug for Extensions {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Extensions({} values)", self.map.len())
    }
}

#[cfg(test)]
mod tests {
    use super::Extensions;

    #[test]
    fn one_value_per_type_survives_clones_and_removal() {
        let mut extensions = Extensions::new();
        assert_eq!(extensions.insert(7u32), None);
        assert_eq!(extensions.insert(String::from("a")), None);
        assert_eq!(extensions.insert(8u32), Some(7));
        *extensions.get_mut::<String>().unwrap() += "b";
        let copy = extensions.clone();
        assert_eq!(extensions.remove::<String>().as_deref(), Some("ab"));
        assert_eq!((extensions.get::<String>(), extensions.get::<u32>()), (None, Some(&8)));
        assert_eq!((copy.get::<String>().map(String::as_str), copy.len()), (Some("ab"), 2));
        assert_eq!(extensions.get::<u64>(), None);
    }
}
