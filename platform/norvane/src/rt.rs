//! Running futures to completion without an async runtime.

use std::future::Future;
use std::pin::pin;
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};
use std::thread::{self, Thread};

/// Wakes the thread blocked in [`block_on`].
struct Unpark(Thread);

impl Wake for Unpark {
    fn wake(self: Arc<Self>) {
        self.0.unpark();
    }

    fn wake_by_ref(self: &Arc<Self>) {
        self.0.unpark();
    }
}

/// Polls `future` on the current thread until it is ready and returns its output.
///
/// Between polls the thread parks until the future's waker is called, so a
/// future woken from another thread works too. Extractors in this crate never
/// return `Pending`; they resolve on the first poll.
pub fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = pin!(future);
    let waker = Waker::from(Arc::new(Unpark(thread::current())));
    let mut cx = Context::from_waker(&waker);
    loop {
        if let Poll::Ready(output) = future.as_mut().poll(&mut cx) {
            return output;
        }
        // A wake that came before this park makes it return at once; a
        // spurious return just polls again.
        thread::park();
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::sync::atomic::{AtomicBool, Ordering};
    use std::time::Duration;

    /// Pending until a helper thread sets the flag and wakes it.
    struct WokenLater {
        done: Arc<AtomicBool>,
        spawned: bool,
    }

    impl Future for WokenLater {
        type Output = &'static str;

        fn poll(mut self: std::pin::Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<Self::Output> {
            if self.done.load(Ordering::SeqCst) {
                return Poll::Ready("woken");
            }
            if !self.spawned {
                self.spawned = true;
                let (done, waker) = (self.done.clone(), cx.waker().clone());
                thread::spawn(move || {
                    thread::sleep(Duration::from_millis(20));
                    done.store(true, Ordering::SeqCst);
                    waker.wake();
                });
            }
            Poll::Pending
        }
    }

    #[test]
    fn runs_ready_and_cross_thread_woken_futures() {
        assert_eq!(block_on(async { 1 + 1 }), 2);
        let later = WokenLater { done: Arc::new(AtomicBool::new(false)), spawned: false };
        assert_eq!(block_on(later), "woken");
    }
}
