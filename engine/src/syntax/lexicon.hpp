// The words and characters of Rust's lexical grammar that several stages of
// the engine share: the keywords and the characters a punctuation token holds.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace norvane::syntax {

// The characters a punctuation token can hold.
constexpr bool is_punct_char(char c) {
  for (const char p : std::string_view("=<>!~+-*/%^&|@.,;:#$?'")) {
    if (c == p) return true;
  }
  return false;
}

// Strict and reserved keywords of the 2018 and later editions (`gen` is
// reserved from 2024), sorted.
inline constexpr std::array<std::string_view, 53> kKeywords = {
    "Self",   "_",        "abstract", "as",     "async",   "await",    "become", "box",    "break",
    "const",  "continue", "crate",    "do",     "dyn",     "else",     "enum",   "extern", "false",
    "final",  "fn",       "for",      "gen",    "if",      "impl",     "in",     "let",    "loop",
    "macro",  "match",    "mod",      "move",   "mut",     "override", "priv",   "pub",    "ref",
    "return", "self",     "static",   "struct", "super",   "trait",    "true",   "try",    "type",
    "typeof", "unsafe",   "unsized",  "use",    "virtual", "where",    "while",  "yield",
};

// Whether `word` is a keyword of the 2018 and later editions.
constexpr bool is_keyword(std::string_view word) {
  std::size_t lo = 0;
  std::size_t hi = kKeywords.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (kKeywords[mid] == word) return true;
    if (kKeywords[mid] < word) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return false;
}

// The keywords that 2018 added (`async`, `await`, `dyn`, `try`) and `gen`,
// which 2024 reserved: plain identifiers in a crate of an earlier edition.
// The compiler hands a derive only an item it has parsed for its crate's
// edition, so in a name these are names.
constexpr bool is_edition_keyword(std::string_view word) {
  return word == "async" || word == "await" || word == "dyn" || word == "try" || word == "gen";
}

// Whether `word` is a keyword in every edition, and so never a name.
constexpr bool is_keyword_in_every_edition(std::string_view word) {
  return is_keyword(word) && !is_edition_keyword(word);
}

// The keywords that can stand as a segment of a path (`self::x`, `crate::y`).
constexpr bool is_path_keyword(std::string_view word) {
  return word == "self" || word == "Self" || word == "super" || word == "crate";
}

namespace lexicon_detail {
constexpr bool sorted() {
  for (std::size_t i = 1; i < kKeywords.size(); ++i) {
    if (!(kKeywords[i - 1] < kKeywords[i])) return false;
  }
  return true;
}
static_assert(sorted(), "is_keyword searches a sorted list");
}  // namespace lexicon_detail

}  // namespace norvane::syntax
