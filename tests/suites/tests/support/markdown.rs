//! The fenced code blocks of a markdown page, read as rustdoc reads them.

/// One fenced code block.
#[derive(Debug, Clone)]
pub struct Block {
    /// The fence's info string: `rust`, `rust,compile_fail`, `text`, ...
    pub info: String,
    /// The line of the opening fence, counted from 1.
    pub line: usize,
    /// The lines between the fences.
    pub lines: Vec<String>,
    /// The nearest heading above the block, without its `#`s.
    pub heading: Option<String>,
    /// The nearest line above the opening fence that is not blank.
    pub before: String,
}

/// Every fenced code block of `text`, in order.
pub fn blocks(text: &str) -> Vec<Block> {
    let mut blocks = Vec::new();
    let mut heading = None;
    let mut before = String::new();
    let mut open: Option<Block> = None;
    for (index, line) in text.lines().enumerate() {
        let trimmed = line.trim_start();
        match open.as_mut() {
            Some(block) if trimmed.starts_with("```") => {
                blocks.push(block.clone());
                open = None;
            }
            Some(block) => block.lines.push(line.to_owned()),
            None if trimmed.starts_with("```") => {
                let info = trimmed.trim_start_matches('`').trim().to_owned();
                open = Some(Block {
                    info,
                    line: index + 1,
                    lines: Vec::new(),
                    heading: heading.clone(),
                    before: before.clone(),
                });
            }
            None => {
                if let Some(title) = trimmed.strip_prefix('#') {
                    heading = Some(title.trim_start_matches('#').trim().to_owned());
                }
                if !trimmed.is_empty() {
                    before = trimmed.to_owned();
                }
            }
        }
    }
    blocks
}

impl Block {
    /// A Rust block: rustdoc's default, `rust` and `rust,...` fences.
    pub fn is_rust(&self) -> bool {
        let first = self.info.split(',').next().unwrap_or("").trim();
        first.is_empty() || first == "rust"
    }

    /// The code as the compiler sees it, rustdoc's hidden lines (`# ...`) included.
    pub fn source(&self) -> String {
        self.lines.iter().map(|line| hidden(line).unwrap_or(line)).fold(String::new(), |s, l| s + l + "\n")
    }

    /// The code as the reader sees it, without the hidden lines.
    pub fn visible(&self) -> String {
        self.lines.iter().filter(|line| hidden(line).is_none()).fold(String::new(), |s, l| s + l + "\n")
    }
}

/// The code of a hidden line, or `None` for a line that shows.
fn hidden(line: &str) -> Option<&str> {
    let trimmed = line.trim_start();
    if trimmed == "#" {
        Some("")
    } else {
        trimmed.strip_prefix("# ")
    }
}
