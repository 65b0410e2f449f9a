//! A client of Cargo's jobserver (the protocol of GNU make): a pipe or a
//! named FIFO that holds one byte per free job slot. Linux alone: elsewhere
//! the engine runs as many compilers as Cargo's `NUM_JOBS`.

use crate::plan::words;
use std::env;
use std::fs;
use std::io;
use std::path::{Path, PathBuf};

/// The path of an inherited descriptor, `/proc/self/fd/<fd>`.
fn fd_path(fd: &str) -> Option<PathBuf> {
    // Parsed as the build script's other number is, for one instance of the parser.
    match fd.parse::<usize>() {
        Ok(fd) if fd <= u32::MAX as usize => Some(PathBuf::from(format!("/proc/self/fd/{fd}"))),
        _ => None,
    }
}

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
        // The last word that names the jobserver counts.
        let mut auth = None;
        for word in words(&flags) {
            if let Some(value) = word.strip_prefix("--jobserver-auth=") {
                auth = Some(value);
            } else if let Some(value) = word.strip_prefix("--jobserver-fds=") {
                auth = Some(value);
            }
        }
        let auth = auth?;
        let (read, write) = match auth.strip_prefix("fifo:") {
            Some(path) => (PathBuf::from(path), PathBuf::from(path)),
            None => {
                let (r, w) = auth.split_once(',')?;
                (fd_path(r)?, fd_path(w)?)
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
        let files: &[&fs::File] = &[&read, &write];
        for file in files {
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
