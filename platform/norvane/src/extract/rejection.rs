//! Why an extractor refused a request.
//!
//! Every rejection is a plain value that tests can match on, and turns into
//! a response: its status code and a `text/plain` body saying what was wrong.

use core::fmt;

use super::ParamsError;
use crate::http::StatusCode;
use crate::response::{IntoResponse, Response};

/// [`Extension<T>`](super::Extension): the request carries no `T`.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct MissingExtension {
    /// The name of the type looked for.
    pub type_name: &'static str,
}

/// `String`: the body is not UTF-8.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub enum StringRejection {
    /// The body's bytes are not UTF-8.
    InvalidUtf8 {
        /// How many bytes from the start are.
        valid_up_to: usize,
    },
}

/// [`Query<T>`](super::Query): the query string does not make a `T`.
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum QueryRejection {
    /// A pair is not UTF-8 once decoded.
    InvalidUtf8 {
        /// The pair as it came.
        pair: String,
    },
    /// The pairs do not make the value.
    Params(ParamsError),
}

/// [`Form<T>`](super::Form): the body is no form, or does not make a `T`.
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum FormRejection {
    /// The request does not say that its body is a URL-encoded form.
    UnsupportedMediaType {
        /// The `content-type` it gave, if any.
        content_type: Option<String>,
    },
    /// A pair is not UTF-8 once decoded.
    InvalidUtf8 {
        /// The pair as it came, invalid bytes replaced.
        pair: String,
    },
    /// The pairs do not make the value.
    Params(ParamsError),
}

/// [`Path<T>`](super::Path): the route's captures do not make a `T`.
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum PathRejection {
    /// The request holds no captures: it did not come through a router.
    NotRouted,
    /// A capture is not UTF-8 once decoded.
    InvalidUtf8 {
        /// The capture's name.
        name: String,
    },
    /// The captures do not make the value.
    Params(ParamsError),
}

impl MissingExtension {
    /// A server error: the application did not attach what its handler needs.
    pub fn status(&self) -> StatusCode {
        StatusCode::INTERNAL_SERVER_ERROR
    }
}

impl StringRejection {
    /// A bad request.
    pub fn status(&self) -> StatusCode {
        StatusCode::BAD_REQUEST
    }
}

impl QueryRejection {
    /// A bad request, whatever was wrong: the client wrote the query.
    pub fn status(&self) -> StatusCode {
        StatusCode::BAD_REQUEST
    }
}

impl FormRejection {
    /// 415 for a body of another type; 400 for a form that does not parse, 422
    /// for one that parses into pairs that do not make the value.
    pub fn status(&self) -> StatusCode {
        match self {
            FormRejection::UnsupportedMediaType { .. } => StatusCode::UNSUPPORTED_MEDIA_TYPE,
            FormRejection::InvalidUtf8 { .. } => StatusCode::BAD_REQUEST,
            FormRejection::Params(_) => StatusCode::UNPROCESSABLE_ENTITY,
        }
    }
}

impl PathRejection {
    /// A server error when the route's captures cannot fit the type (none, a
    /// name missing, a count off: the route and the handler disagree); a bad
    /// request when a capture's text is at fault.
    pub fn status(&self) -> StatusCode {
        match self {
            PathRejection::InvalidUtf8 { .. } | PathRejection::Params(ParamsError::Invalid { .. }) => {
                StatusCode::BAD_REQUEST
            }
            PathRejection::NotRouted | PathRejection::Params(_) => StatusCode::INTERNAL_SERVER_ERROR,
        }
    }
}

impl fmt::Display for MissingExtension {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "missing request extension `{}`", self.type_name)
    }
}

impl fmt::Display for StringRejection {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let StringRejection::InvalidUtf8 { valid_up_to } = self;
        write!(f, "the body is not UTF-8 after byte {valid_up_to}")
    }
}

impl fmt::Display for QueryRejection {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            QueryRejection::InvalidUtf8 { pair } => write!(f, "invalid query string: {pair:?} is not UTF-8"),
            QueryRejection::Params(error) => write!(f, "invalid query string: {error}"),
        }
    }
}

impl fmt::Display for FormRejection {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            FormRejection::UnsupportedMediaType { content_type: Some(content_type) } => {
                write!(f, "expected a form body, got content-type {content_type:?}")
            }
            FormRejection::UnsupportedMediaType { content_type: None } => {
                write!(f, "expected a form body, got no content-type")
            }
            FormRejection::InvalidUtf8 { pair } => write!(f, "invalid form: {pair:?} is not UTF-8"),
            FormRejection::Params(error) => write!(f, "invalid form: {error}"),
        }
    }
}

impl fmt::Display for PathRejection {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            PathRejection::NotRouted => f.write_str("no path parameters: the request was not routed"),
            PathRejection::InvalidUtf8 { name } => write!(f, "path parameter `{name}` is not UTF-8"),
            PathRejection::Params(error) => write!(f, "invalid path: {error}"),
        }
    }
}

/// The response and error impls, the same for every rejection: its status
/// and its message.
macro_rules! rejections {
    ($($rejection:ty)*) => {$(
        impl IntoResponse for $rejection {
            fn into_response(self) -> Response {
                (self.status(), self.to_string()).into_response()
            }
        }

        impl std::error::Error for $rejection {}
    )*};
}

rejections!(MissingExtension StringRejection QueryRejection FormRejection PathRejection);

#[cfg(test)]
mod tests {
    use super::*;

    fn answer(response: Response) -> (u16, String) {
        (response.status().as_u16(), String::from_utf8(response.into_body().into_bytes()).unwrap())
    }

    #[test]
    fn rejections_answer_with_their_status_and_message() {
        let invalid = ParamsError::Invalid { name: "id".into(), value: "x".into(), reason: "bad".into() };
        let missing = ParamsError::Missing { name: "id".into() };
        for (response, status, text) in [
            (MissingExtension { type_name: "u8" }.into_response(), 500, "missing request extension `u8`"),
            (
                StringRejection::InvalidUtf8 { valid_up_to: 2 }.into_response(),
                400,
                "the body is not UTF-8 after byte 2",
            ),
            (
                QueryRejection::Params(missing.clone()).into_response(),
                400,
                "invalid query string: missing parameter `id`",
            ),
            (
                FormRejection::UnsupportedMediaType { content_type: None }.into_response(),
                415,
                "expected a form body, got no content-type",
            ),
            (FormRejection::Params(missing.clone()).into_response(), 422, "invalid form: missing parameter `id`"),
            (PathRejection::NotRouted.into_response(), 500, "no path parameters: the request was not routed"),
            (PathRejection::Params(missing).into_response(), 500, "invalid path: missing parameter `id`"),
            (PathRejection::Params(invalid).into_response(), 400, "invalid path: parameter `id` = \"x\": bad"),
        ] {
            assert_eq!(answer(response), (status, text.to_owned()));
        }
    }
}
