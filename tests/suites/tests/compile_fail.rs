//! Compile-fail cases: each file in tests/compile_fail/ must fail to compile
//! with exactly the errors annotated in it, no more and no fewer.
//!
//! # Annotations
//!
//! An error is expected with a comment line under the offending line:
//!
//! ```text
//!     #[from_ref(ignore)]
//! //~            ^^^^^^ expected `skip`
//! ```
//!
//! The carets sit under the columns of the error's primary span, from its
//! first character to its last; the rest of the line is the error message
//! exactly as rustc words it. The annotated line is the nearest line above
//! that is not an annotation itself, so annotations can stack. Columns count
//! characters; a span on column 1 to 3 cannot be annotated, so indent the
//! item. Warnings are not checked.
//!
//! # How the cases are compiled
//!
//! One rustc run for all of them of one edition (2021, and 2015 for those in
//! tests/compile_fail/edition2015/): a generated crate declares every case file
//! as a module with `#[path = "<absolute path>"]`, and rustc reports each
//! span against the case file it came from. rustc keeps going after macro
//! expansion errors, so type errors in one case still show while another
//! case's derive failed. The crate links the proc-macro and the stand-in
//! framework that cargo built for this test (see `support`).

mod support;

use support::cases::check_cases;

#[test]
fn compile_fail_cases_report_the_annotated_errors() {
    let built = support::built();
    let report =
        check_cases("compile_fail", "2021", built, &[]) + &check_cases("compile_fail/edition2015", "2015", built, &[]);
    assert!(report.is_empty(), "compile-fail expectations not met:\n{report}");
}

#[test]
fn the_json_reader_reads_what_rustc_writes() {
    let text = r#" {"a": [1, -2.5e1, true, null], "s": "x\"\\\n\u00e9\ud83d\ude00", "o": {}} "#;
    let value = support::json::Json::parse(text).unwrap();
    assert_eq!(value.get("a").array()[1].num(), Some(-25.0));
    assert_eq!(value.get("a").array()[2].bool(), Some(true));
    assert_eq!(value.get("s").str(), Some("x\"\\\n\u{e9}\u{1F600}"));
    assert_eq!(value.get("o"), &support::json::Json::Object(Default::default()));
    assert_eq!(value.get("missing"), &support::json::Json::Null);
    assert!(support::json::Json::parse("[1,]").is_err() && support::json::Json::parse("{} x").is_err());
}
