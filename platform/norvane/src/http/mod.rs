//! A minimal HTTP model: requests, their head, methods, URIs, headers,
//! extensions and status codes. Only what extractors and handlers need to
//! look at.

mod extensions;
mod header;
mod method;
pub mod percent;
pub mod request;
mod status;
mod uri;

pub use extensions::Extensions;
pub use header::HeaderMap;
pub use method::Method;
pub use request::Request;
pub use status::StatusCode;
pub use uri::Uri;
