//! `norvane-expand`: shows what the norvane-macros derives write for a Rust
//! source file. The program is C++ (engine/tools/norvane_expand.cpp), which
//! the build script compiles with the engine; this entry hands it the
//! arguments and exits with its status. `norvane-expand --help` tells the
//! options.

use std::ffi::{c_char, c_int, CString};

extern "C" {
    /// The expander: `argv[0]` is its name; returns the exit status.
    fn nvm_expand_main(argc: c_int, argv: *mut *mut c_char) -> c_int;
}

fn main() {
    let mut args = Vec::new();
    for arg in std::env::args_os() {
        match CString::new(arg.into_encoded_bytes()) {
            Ok(arg) => args.push(arg),
            Err(_) => {
                eprintln!("norvane-expand: error: an argument holds a NUL character");
                std::process::exit(2);
            }
        }
    }
    let mut argv: Vec<*mut c_char> = args.iter().map(|arg| arg.as_ptr().cast_mut()).collect();
    let argc = c_int::try_from(argv.len()).unwrap_or(c_int::MAX);
    argv.push(std::ptr::null_mut());
    // SAFETY: `argv` holds `argc` NUL-terminated strings that live until the
    // call returns, then a null pointer, as a C `main` receives them; the
    // expander reads them and writes through none.
    let status = unsafe { nvm_expand_main(argc, argv.as_mut_ptr()) };
    std::process::exit(status);
}
