// The words and characters of Rust's lexical grammar that the engine and its
// tools share, each written once: the characters a punctuation token holds,
// the keywords, the prefix of raw identifiers and the names that cannot be
// raw, and the classes of ASCII identifier characters. What the Rust side
// needs too is defined in the C header, which the Rust side is checked
// against.
#pragma once

#include <cstddef>
#include <cstdint>

#include "norvane_macros.h"
#include "syntax/array.hpp"
#include "syntax/str.hpp"

namespace norvane::syntax {

// The characters a punctuation token can hold; a token's text may view them.
inline constexpr Str kPunctChars = NVM_PUNCT_CHARS;

constexpr bool is_punct_char(char c) { return kPunctChars.find(c) != Str::npos; }

// ASCII identifier characters: a letter or `_` starts one, digits continue it.
constexpr bool is_ascii_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_ascii_ident_continue(char c) {
  return is_ascii_ident_start(c) || (c >= '0' && c <= '9');
}

// Whether every character of `s` is ASCII.
constexpr bool is_ascii(Str s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Whether `s` can be an identifier as far as its ASCII characters tell
// (keywords included): ASCII identifier characters, not starting with a
// digit. Every byte past ASCII is let through, for the compiler to judge.
constexpr bool may_be_identifier(Str s) {
  const auto past_ascii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  if (s.empty() || !(is_ascii_ident_start(s[0]) || past_ascii(s[0]))) return false;
  for (const char c : s.substr(1)) {
    if (!is_ascii_ident_continue(c) && !past_ascii(c)) return false;
  }
  return true;
}

// What a raw identifier is written with before its name: `r#type`.
inline constexpr Str kRawPrefix = "r#";

// The keywords that stay keywords when written raw (NVM_NEVER_RAW).
constexpr bool cannot_be_raw(Str word) {
  Str names = NVM_NEVER_RAW;
  while (!names.empty()) {
    const std::size_t end = names.find(' ');
    if (names.substr(0, end) == word) return true;
    if (end == Str::npos) break;
    names.remove_prefix(end + 1);
  }
  return false;
}

// Strict and reserved keywords of the 2018 and later editions (`gen` is
// reserved from 2024), sorted.
inline constexpr Array<Str, 53> kKeywords = {
    "Self",   "_",        "abstract", "as",     "async",   "await",    "become", "box",    "break",
    "const",  "continue", "crate",    "do",     "dyn",     "else",     "enum",   "extern", "false",
    "final",  "fn",       "for",      "gen",    "if",      "impl",     "in",     "let",    "loop",
    "macro",  "match",    "mod",      "move",   "mut",     "override", "priv",   "pub",    "ref",
    "return", "self",     "static",   "struct", "super",   "trait",    "true",   "try",    "type",
    "typeof", "unsafe",   "unsized",  "use",    "virtual", "where",    "while",  "yield",
};

namespace lexicon_detail {
// A word of one to eight bytes as one number, its first byte the highest and
// zeros after its last. The numbers of words that end in no zero byte are
// equal exactly when the words are, and order as the words do.
constexpr std::uint64_t packed(Str word) {
  std::uint64_t v = 0;
  for (const char c : word) v = (v << 8U) | static_cast<unsigned char>(c);
  return v << (8U * (8U - word.size()));
}
constexpr Array<std::uint64_t, kKeywords.size()> packed_keywords() {
  Array<std::uint64_t, kKeywords.size()> out{};
  for (std::size_t i = 0; i < kKeywords.size(); ++i) out[i] = packed(kKeywords[i]);
  return out;
}
// kKeywords as numbers, in the same order.
inline constexpr Array<std::uint64_t, kKeywords.size()> kPackedKeywords = packed_keywords();
}  // namespace lexicon_detail

// Whether `word` is a keyword of the 2018 and later editions.
constexpr bool is_keyword(Str word) {
  // No keyword is longer than eight bytes or ends in a zero byte: the word
  // is searched for as one number.
  if (word.empty() || word.size() > 8 || word.back() == '\0') return false;
  const std::uint64_t key = lexicon_detail::packed(word);
  std::size_t lo = 0;
  std::size_t hi = lexicon_detail::kPackedKeywords.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::uint64_t k = lexicon_detail::kPackedKeywords[mid];
    if (k == key) return true;
    if (k < key) {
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
constexpr bool is_edition_keyword(Str word) {
  return word == "async" || word == "await" || word == "dyn" || word == "try" || word == "gen";
}

// The keywords of the engine's edition (2021) that a crate of 2015 takes for
// names: such a name, unless raw, cannot resolve at the mixed site.
constexpr bool is_keyword_at_mixed_site(Str word) {
  return is_edition_keyword(word) && word != "gen";
}

// Whether `word` is a keyword in every edition, and so never a name.
constexpr bool is_keyword_in_every_edition(Str word) {
  return is_keyword(word) && !is_edition_keyword(word);
}

// The keywords that can stand as a segment of a path (`self::x`, `crate::y`).
constexpr bool is_path_keyword(Str word) {
  return word == "self" || word == "Self" || word == "super" || word == "crate";
}

namespace lexicon_detail {
constexpr bool searchable() {
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    if (kKeywords[i].empty() || kKeywords[i].size() > 8) return false;
    if (i == 0) continue;
    const bool ascending = kKeywords[i - 1] < kKeywords[i];
    const bool ascending_packed = kPackedKeywords[i - 1] < kPackedKeywords[i];
    if (!ascending || !ascending_packed) return false;
  }
  return true;
}
static_assert(searchable(), "is_keyword searches a sorted list of words of one to eight bytes");
static_assert(is_keyword("continue") && is_keyword("_") && is_keyword("Self") &&
                  !is_keyword("self_") && !is_keyword("continuu") && !is_keyword(Str("as\0", 3)) &&
                  !is_keyword("abstracts"),
              "is_keyword finds exactly the keywords");
static_assert(cannot_be_raw("self") && cannot_be_raw("Self") && cannot_be_raw("_") &&
                  !cannot_be_raw("sel") && !cannot_be_raw(""),
              "the names that cannot be raw are read word by word");
}  // namespace lexicon_detail

}  // namespace norvane::syntax
