//! The command-line expander that cargo builds (tools/norvane-expand): with
//! `--whole`, what it prints for the example service is a file that compiles
//! in the example's place and serves as the example does. (Its options, its
//! messages and its output on the golden inputs are the engine's CMake
//! tests, on the same C++.)

mod support;

use std::fs;
use std::process::Command;

#[test]
fn the_whole_example_expanded_compiles_and_serves_as_the_example_does() {
    let example = support::root().join("examples/service.rs");
    let output = support::run(Command::new(support::expander()).arg("--whole").arg(&example));
    let stderr = String::from_utf8_lossy(&output.stderr);
    assert!(output.status.success() && stderr.is_empty(), "norvane-expand --whole: {stderr}");
    let expanded = String::from_utf8(output.stdout).expect("the expansion is UTF-8");
    for derive in ["FromRef", "FromRequest", "FromRequestParts", "TypedPath"] {
        assert!(expanded.contains(&format!("// #[derive({derive})] at ")), "no {derive} expanded:\n{expanded}");
    }
    // Nothing is left for the derives to write again: they, and the
    // attributes only they read, are gone.
    for line in expanded.lines() {
        let derives = line.trim_start().starts_with("#[derive(")
            && ["FromRef", "FromRequest", "TypedPath"].iter().any(|name| line.contains(name));
        let helpers = ["#[from_ref(", "#[from_request(", "#[typed_path("].iter().any(|attr| line.contains(attr));
        assert!(!derives && !helpers, "`{line}` is still in\n{expanded}");
    }

    let dir = support::scratch_dir("expander");
    let source = dir.join("service.rs");
    fs::write(&source, &expanded).expect("writing the expansion");
    let program = dir.join("service");
    let compiled = support::run(
        support::built()
            .rustc_with_crates("2021")
            .args(["--crate-type", "bin", "--crate-name", "service", "-o"])
            .arg(&program)
            .arg(&source),
    );
    assert!(
        compiled.status.success(),
        "the expansion does not compile in the example's place:\n{}",
        String::from_utf8_lossy(&compiled.stderr)
    );
    // The demo sends its requests to itself and fails on any answer it does
    // not expect.
    let served = support::run(&mut Command::new(&program));
    assert!(
        served.status.success(),
        "the expanded example does not serve as the example does:\n{}{}",
        String::from_utf8_lossy(&served.stdout),
        String::from_utf8_lossy(&served.stderr)
    );
}

#[test]
fn the_expander_is_the_version_of_the_crate_it_expands_for() {
    let manifest = fs::read_to_string(support::root().join("Cargo.toml")).expect("reading Cargo.toml");
    let version = manifest
        .lines()
        .find_map(|line| line.strip_prefix("version = \"")?.strip_suffix('"'))
        .expect("the crate's version");
    let output = support::run(Command::new(support::expander()).arg("-V"));
    assert_eq!(String::from_utf8_lossy(&output.stdout), format!("norvane-expand {version}\n"));
}
