//! A client of Cargo's jobserver (the protocol of GNU make): a pipe or a
//! named FIFO that holds one byte per free job slot. Linux alone: elsewhere
//! the engine runs as many compilers as Cargo's `NUM_JOBS`.

use std::env;
use std::fs;
use std::io;
use std::path::{Path, PathBuf};

pub struct Jobserver {
    read: fs::File,
    write: fs::File,
}

impl Jobserver {
    /// The jobserver that `CARGO_MAKEFLAGS` names, if it is usable. The read
    /// end is opened anew, non-blocking: a token is taken only when one is
    /// free, and the descriptor that other processes share is left as it is.
    pub fn from_env() -> Option<Jobserver> {
        let flags = env::var("CARGO_MAKEFLAGS").ok()?;
        let auth = flags
            .split_whitespace()
            .rev()
            .find_map(|w| w.strip_prefix("--jobserver-auth=").or_else(|| w.strip_prefix("--jobserver-fds=")))?;
        let (read, write) = match auth.strip_prefix("fifo:") {
            Some(path) => (PathBuf::from(path), PathBuf::from(path)),
            None => {
                let (r, w) = auth.split_once(',')?;
                let fd = |s: &str| s.parse::<u32>().ok().map(|fd| PathBuf::from(format!("/proc/self/fd/{fd}")));
                (fd(r)?, fd(w)?)
            }
        };
        Self::open(&read, &write)
    }

    #[cfg(target_os = "linux")]
    fn open(read: &Path, write: &Path) -> Option<Jobserver> {
        use std::os::unix::fs::{FileTypeExt, OpenOptionsExt};
        // O_NONBLOCK, which the standard library does not name, on the
        // architectures where Linux gives it this value.
        let known = cfg!(any(
            target_arch = "x86_64",
            target_arch = "x86",
            target_arch = "aarch64",
            target_arch = "arm",
            target_arch = "riscv64"
        ));
        let nonblocking = if known { 0o4000 } else { return None };
        let read = fs::OpenOptions::new().read(true).custom_flags(nonblocking).open(read).ok()?;
        let write = fs::OpenOptions::new().write(true).custom_flags(nonblocking).open(write).ok()?;
        // Descriptor numbers inherited without their descriptors may name anything.
        for file in [&read, &write] {
            if !file.metadata().ok()?.file_type().is_fifo() {
                return None;
            }
        }
        Some(Jobserver { read, write })
    }

    #[cfg(not(target_os = "linux"))]
    fn open(_read: &Path, _write: &Path) -> Option<Jobserver> {
        None
    }

    pub fn try_acquire(&self) -> Option<u8> {
        let mut token = [0u8];
        match io::Read::read(&mut (&self.read), &mut token) {
            Ok(1) => Some(token[0]),
            _ => None,
        }
    }

    pub fn release(&self, token: u8) {
        // A pipe with room for every token it ever held does not refuse one.
        let _ = io::Write::write_all(&mut (&self.write), &[token]);
    }
}
