#[typed_path("/files/*path")]
#[doc = "all files"]
pub(crate) struct Files {
    path: String,
}
