//! Traits and impls whose `async fn`s the attribute rewrites, in the forms it
//! has to take: receivers, borrowed results, patterns, generic impls and
//! functions with where clauses, default bodies, items that pass through.

#![deny(warnings)]

use std::future::Future;

use norvane::rt::block_on;
use norvane_async_trait::async_trait;

/// Proves at compile time that a future is `Send`, and hands it back.
fn send<F: Future + Send>(future: F) -> F {
    future
}

#[async_trait]
trait Store {
    /// Items other than `async fn` stay as written.
    const NAME: &'static str;
    type Key: Send + Sync;

    fn len(&self) -> usize;

    async fn get(&self, key: &Self::Key) -> Option<&str>;

    async fn put(&mut self, key: Self::Key, value: String) -> usize;

    async fn describe(&self) -> String {
        format!("{} holding {}", Self::NAME, self.len())
    }

    async fn longer<'a>(first: &'a str, second: &'a str, _: &Self::Key) -> &'a str;

    async fn into_values(self) -> Vec<String>
    where
        Self: Sized;
}

#[derive(Default)]
struct Memory(Vec<(u32, String)>);

#[async_trait]
impl Store for Memory {
    const NAME: &'static str = "memory";
    type Key = u32;

    fn len(&self) -> usize {
        self.0.len()
    }

    async fn get(&self, key: &u32) -> Option<&str> {
        self.0.iter().find(|(k, _)| k == key).map(|(_, v)| v.as_str())
    }

    async fn put(&mut self, key: u32, mut value: String) -> usize {
        value.make_ascii_uppercase();
        self.0.push((key, value));
        self.len()
    }

    async fn longer<'a>(first: &'a str, second: &'a str, _: &u32) -> &'a str {
        if second.len() > first.len() {
            return second;
        }
        first
    }

    async fn into_values(self) -> Vec<String> {
        self.0.into_iter().map(|(_, v)| v).collect()
    }
}

/// A generic impl with a where clause, over another store.
struct Counted<T> {
    inner: T,
    reads: std::sync::atomic::AtomicUsize,
}

#[async_trait]
impl<T> Store for Counted<T>
where
    T: Store + Send + Sync,
{
    const NAME: &'static str = "counted";
    type Key = T::Key;

    fn len(&self) -> usize {
        self.inner.len()
    }

    async fn get(&self, key: &T::Key) -> Option<&str> {
        self.reads.fetch_add(1, std::sync::atomic::Ordering::Relaxed);
        self.inner.get(key).await
    }

    async fn put(&mut self, key: T::Key, value: String) -> usize {
        self.inner.put(key, value).await
    }

    async fn longer<'a>(first: &'a str, second: &'a str, key: &T::Key) -> &'a str {
        T::longer(first, second, key).await
    }

    async fn into_values(self) -> Vec<String> {
        self.inner.into_values().await
    }
}

/// An inherent impl, a generic function with bounds in both places (the where
/// clause without its trailing comma), and a destructuring pattern.
struct Adder;

#[rustfmt::skip]
#[allow(clippy::multiple_bound_locations)] // the case: bounds in both places
#[async_trait]
impl Adder {
    async fn add<N: Copy>((a, b): (N, N), times: usize) -> Vec<N>
    where
        N: std::ops::Add<Output = N> + Send
    {
        vec![a + b; times]
    }
}

#[test]
fn rewritten_functions_run_and_their_futures_are_send() {
    let mut store = Counted { inner: Memory::default(), reads: Default::default() };
    assert_eq!(block_on(send(store.put(1, "one".to_owned()))), 1);
    assert_eq!(block_on(store.put(2, "two".to_owned())), 2);
    assert_eq!(block_on(send(store.get(&2))), Some("TWO"));
    assert_eq!(block_on(store.get(&3)), None);
    assert_eq!(store.reads.into_inner(), 2);
    assert_eq!(block_on(send(store.inner.describe())), "memory holding 2");
    assert_eq!(block_on(send(Counted::<Memory>::longer("ab", "abc", &0))), "abc");
    assert_eq!(block_on(Memory::longer("abc", "ab", &0)), "abc");
    assert_eq!(block_on(send(store.inner.into_values())), ["ONE", "TWO"]);
    assert_eq!(block_on(send(Adder::add((2u8, 3), 2))), [5, 5]);
}

#[test]
fn arguments_are_moved_into_the_future_and_dropped_with_it() {
    use std::sync::Arc;

    #[async_trait]
    trait Hold {
        async fn hold(_: Arc<()>, unused: Arc<()>);
    }

    #[async_trait]
    impl Hold for Adder {
        async fn hold(_: Arc<()>, _unused: Arc<()>) {}
    }

    let shared = Arc::new(());
    let future = Adder::hold(shared.clone(), shared.clone());
    assert_eq!(Arc::strong_count(&shared), 3, "held by the future, even unread");
    drop(future);
    assert_eq!(Arc::strong_count(&shared), 1);
    block_on(Adder::hold(shared.clone(), shared.clone()));
    assert_eq!(Arc::strong_count(&shared), 1);
}
