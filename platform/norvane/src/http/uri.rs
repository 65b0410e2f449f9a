use core::fmt;

/// The request target: a path and an optional query, without scheme or host.
#[derive(Debug, Clone, PartialEq, Eq, Hash)]
pub struct Uri {
    path: String,
    query: Option<String>,
}

impl Uri {
    /// Splits `target` at the first `?`. An empty path becomes `/`.
    pub fn new(target: &str) -> Uri {
        let (path, query) = match target.split_once('?') {
            Some((path, query)) => (path, Some(query.to_owned())),
            None => (target, None),
        };
        let path = if path.is_empty() { "/" } else { path };
        Uri { path: path.to_owned(), query }
    }

    /// The path, always starting with `/` unless the target did not.
    pub fn path(&self) -> &str {
        &self.path
    }

    /// The part after `?`, if there was one.
    pub fn query(&self) -> Option<&str> {
        self.query.as_deref()
    }
}

impl Default for Uri {
    fn default() -> Uri {
        Uri::new("/")
    }
}

impl From<&str> for Uri {
    fn from(target: &str) -> Uri {
        Uri::new(target)
    }
}

impl fmt::Display for Uri {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.path)?;
        if let Some(query) = &self.query {
            write!(f, "?{query}")?;
        }
        Ok(())
    }
}

#[cfg(test)]
mod tests {
    use super::Uri;

    #[test]
    fn splits_path_and_query() {
        for (target, path, query) in [
            ("/users/7", "/users/7", None),
            ("/users?page=2&x", "/users", Some("page=2&x")),
            ("?a=b?c", "/", Some("a=b?c")),
            ("", "/", None),
            ("/x?", "/x", Some("")),
        ] {
            let uri = Uri::new(target);
            assert_eq!((uri.path(), uri.query()), (path, query), "{target:?}");
        }
        assert_eq!(Uri::new("/a?b=1").to_string(), "/a?b=1");
    }
}
