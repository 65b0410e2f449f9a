// Lexing of Rust source text into the engine's token model.
//
// The output matches what the compiler hands a procedural macro: multi-char
// operators are split into single punct chars (Joint when another punct char
// follows at once), a lifetime is a Joint `'` and an identifier, comments are
// gone, and doc comments are `#[doc = r"..."]` attributes.
//
// Tokens point into LexedSource::text; only doc comment literals are made by
// the lexer, one arena string each. Line and column of a token start are
// worked out by one running counter that moves forward over the text, so the
// whole pass stays linear however long the lines are.
#include "tools/lexer.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/lexicon.hpp"
#include "syntax/literal.hpp"

namespace norvane::tools {

using namespace norvane::syntax;
namespace {

constexpr std::size_t kNone = std::string_view::npos;
// Past the end of the text, or any position without a code point.
constexpr char32_t kEnd = 0xFFFFFFFF;
// rustc allows raw strings up to this many `#`.
constexpr std::size_t kMaxRawHashes = 255;

constexpr bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex_digit(char32_t c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char32_t hex_value(char32_t c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// White space between tokens: Unicode's Pattern_White_Space.
constexpr bool is_skipped_space(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case 0x0B:
    case 0x0C:
    case '\r':
    case ' ':
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

// The rest of Unicode's White_Space: never skipped and never in an identifier.
constexpr bool is_other_space(char32_t c) {
  return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Identifiers: ASCII letters and `_`, and any non-ASCII code point that is
// not white space (a superset of XID_Start / XID_Continue).
constexpr bool is_id_start(char32_t c) {
  if (c < 0x80) return is_ascii_ident_start(static_cast<char>(c));
  return c < 0x110000 && !is_skipped_space(c) && !is_other_space(c);
}
constexpr bool is_id_continue(char32_t c) { return is_digit(c) || is_id_start(c); }

struct CodePoint {
  char32_t value = kEnd;
  std::size_t size = 0;
};

// Decodes the code point at `pos` of text already checked to be UTF-8.
CodePoint decode(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return {};
  const auto b = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[i]));
  };
  const char32_t c = b(pos);
  if (c < 0x80) return {c, 1};
  if (c < 0xE0) return {((c & 0x1F) << 6) | (b(pos + 1) & 0x3F), 2};
  if (c < 0xF0) return {((c & 0x0F) << 12) | ((b(pos + 1) & 0x3F) << 6) | (b(pos + 2) & 0x3F), 3};
  return {((c & 0x07) << 18) | ((b(pos + 1) & 0x3F) << 12) | ((b(pos + 2) & 0x3F) << 6) |
              (b(pos + 3) & 0x3F),
          4};
}

// A code point as an error message shows it, inside backticks: itself if it
// is visible, `\u{..}` otherwise.
std::string quoted(char32_t c) {
  std::string out = "`";
  if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || is_skipped_space(c) ||
      is_other_space(c)) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string digits;
    for (char32_t v = c; digits.empty() || v != 0; v >>= 4)
      digits.insert(digits.begin(), kHex[v & 0xF]);
    out += "\\u{" + digits + "}";
  } else {
    syntax::Text text;
    syntax::append_utf8(text, c);
    out += std::string_view(text);
  }
  return out + "`";
}

// Turns byte offsets into line and column. Questions come in increasing
// order (a token never starts before the one lexed last), so the counter
// only moves forward; a question about an earlier offset starts it over.
class LineCounter {
 public:
  LineCounter(std::string_view s, std::size_t start) : s_(s), start_(start), pos_(start) {}

  SourceLocation at(std::size_t pos) {
    if (pos < pos_) *this = LineCounter(s_, start_);
    for (; pos_ < pos && pos_ < s_.size(); ++pos_) {
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '\n') {
        ++line_;
        column_ = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++column_;
      }
    }
    return {line_, column_};
  }

 private:
  std::string_view s_;
  std::size_t start_;
  std::size_t pos_;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
};

// What a quoted literal may hold differs by its kind.
enum class Quote : std::uint8_t { Char, Byte, Str, ByteStr, CStr };

enum class DocStyle : std::uint8_t { None, Outer, Inner };

class Lexer {
 public:
  explicit Lexer(LexedSource& out) : out_(out), s_(out.text), lines_(s_, 0) {}

  LexResult<void> run() {
    if (s_.size() >= std::numeric_limits<std::uint32_t>::max()) {
      return fail_at(0, "source file is too large");
    }
    if (const std::size_t bad = find_invalid_utf8(s_); bad != kNone) {
      return fail_at(bad, "stream did not contain valid UTF-8");
    }
    if (s_.starts_with("\xEF\xBB\xBF")) {
      pos_ = 3;
      lines_ = LineCounter(s_, pos_);
    }
    skip_shebang();
    // About one token per four bytes of source.
    out_.tokens.reserve((s_.size() / 4) + 8);
    out_.spans.reserve((s_.size() / 4) + 8);
    while (pos_ < s_.size()) {
      if (auto r = next(); !r) return r;
    }
    if (!open_.empty()) {
      return LexFailure{
          LexError{"unclosed delimiter", out_.location(out_.tokens[open_.back()].span)}};
    }
    return {};
  }

 private:
  using Step = LexResult<void>;

  LexFailure fail_at(std::size_t pos, std::string message) {
    return LexFailure{LexError{std::move(message), lines_.at(pos)}};
  }

  [[nodiscard]] char byte(std::size_t pos) const { return pos < s_.size() ? s_[pos] : '\0'; }
  [[nodiscard]] char32_t peek(std::size_t pos) const { return decode(s_, pos).value; }

  [[nodiscard]] std::size_t eat_id_continue(std::size_t pos) const {
    while (pos < s_.size()) {
      const CodePoint c = decode(s_, pos);
      if (!is_id_continue(c.value)) break;
      pos += c.size;
    }
    return pos;
  }

  // A literal's suffix: an identifier right after it.
  [[nodiscard]] std::size_t eat_suffix(std::size_t pos) const {
    return is_id_start(peek(pos)) ? eat_id_continue(pos) : pos;
  }

  [[nodiscard]] bool starts_comment(std::size_t pos) const {
    return byte(pos) == '/' && (byte(pos + 1) == '/' || byte(pos + 1) == '*');
  }

  [[nodiscard]] DocStyle line_doc_style(std::size_t start) const {
    if (byte(start + 2) == '!') return DocStyle::Inner;
    if (byte(start + 2) == '/' && byte(start + 3) != '/') return DocStyle::Outer;
    return DocStyle::None;
  }

  [[nodiscard]] DocStyle block_doc_style(std::size_t start) const {
    if (byte(start + 2) == '!') return DocStyle::Inner;
    if (byte(start + 2) == '*' && byte(start + 3) != '*' && byte(start + 3) != '/') {
      return DocStyle::Outer;
    }
    return DocStyle::None;
  }

  // One past the `*/` closing the (nesting) block comment at `start`, or kNone.
  [[nodiscard]] std::size_t block_comment_end(std::size_t start) const {
    std::size_t depth = 1;
    std::size_t p = start + 2;
    while (p < s_.size()) {
      if (s_[p] == '/' && byte(p + 1) == '*') {
        ++depth;
        p += 2;
      } else if (s_[p] == '*' && byte(p + 1) == '/') {
        p += 2;
        if (--depth == 0) return p;
      } else {
        ++p;
      }
    }
    return kNone;
  }

  // `#!` at the start is a shebang line unless what follows it, past white
  // space and plain comments, is `[` (then it starts an inner attribute).
  void skip_shebang() {
    if (!s_.substr(pos_).starts_with("#!")) return;
    std::size_t p = pos_ + 2;
    while (p < s_.size()) {
      const CodePoint c = decode(s_, p);
      if (is_skipped_space(c.value)) {
        p += c.size;
      } else if (byte(p) == '/' && byte(p + 1) == '/' && line_doc_style(p) == DocStyle::None) {
        p = s_.find('\n', p);
      } else if (byte(p) == '/' && byte(p + 1) == '*' && block_doc_style(p) == DocStyle::None) {
        p = block_comment_end(p);
      } else {
        break;
      }
    }
    if (byte(p) == '[') return;
    const std::size_t eol = s_.find('\n', pos_);
    pos_ = eol == kNone ? s_.size() : eol;
  }

  SpanId new_span(SourceLocation where) {
    out_.spans.push_back(where);
    return static_cast<SpanId>(out_.spans.size() - 1);
  }

  void push(TokenKind kind, const char* text, std::size_t len, SpanId span,
            Spacing spacing = Spacing::Alone, bool raw = false) {
    Token t;
    t.text = text;
    t.len = static_cast<std::uint32_t>(len);
    t.span = span;
    t.kind = kind;
    t.spacing = spacing;
    t.raw = raw;
    out_.tokens.push_back(t);
  }

  void push_source(TokenKind kind, std::size_t begin, std::size_t end) {
    push(kind, s_.data() + begin, end - begin, new_span(lines_.at(begin)));
  }

  Step next() {
    const char c = s_[pos_];
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case '\v':
      case '\f':
        ++pos_;
        return {};
      case '/':
        if (byte(pos_ + 1) == '/') return line_comment();
        if (byte(pos_ + 1) == '*') return block_comment();
        return punct();
      case '(':
        return open(Delimiter::Paren);
      case '{':
        return open(Delimiter::Brace);
      case '[':
        return open(Delimiter::Bracket);
      case ')':
        return close(Delimiter::Paren);
      case '}':
        return close(Delimiter::Brace);
      case ']':
        return close(Delimiter::Bracket);
      case '"':
        return quoted_string(pos_, pos_, Quote::Str);
      case '\'':
        return lifetime_or_char();
      default:
        break;
    }
    if (is_digit(static_cast<unsigned char>(c))) return number();
    if (is_punct_char(c)) return punct();
    const CodePoint cp = decode(s_, pos_);
    if (is_skipped_space(cp.value)) {
      pos_ += cp.size;
      return {};
    }
    if (is_id_start(cp.value)) return ident_or_prefixed();
    return fail_at(pos_, "unknown start of token " + quoted(cp.value));
  }

  Step punct() {
    // Joint only before a punct token: a comment counts as white space, and a
    // `'` always starts a lifetime or a char literal.
    const std::size_t n = pos_ + 1;
    const bool joint = n < s_.size() && is_punct_char(s_[n]) && s_[n] != '\'' && !starts_comment(n);
    push(TokenKind::Punct, s_.data() + pos_, 1, new_span(lines_.at(pos_)),
         joint ? Spacing::Joint : Spacing::Alone);
    ++pos_;
    return {};
  }

  Step open(Delimiter d) {
    const SpanId span = new_span(lines_.at(pos_));
    open_.push_back(out_.tokens.size());
    push(TokenKind::Open, s_.data() + pos_, 1, span);
    out_.tokens.back().group_span = span;
    out_.tokens.back().delim = d;
    ++pos_;
    return {};
  }

  Step close(Delimiter d) {
    if (open_.empty()) return fail_at(pos_, "unexpected closing delimiter " + quoted(s_[pos_]));
    const std::size_t opener = open_.back();
    if (out_.tokens[opener].delim != d) {
      return fail_at(pos_, "mismatched closing delimiter " + quoted(s_[pos_]));
    }
    open_.pop_back();
    const auto link = static_cast<std::uint32_t>(out_.tokens.size() - opener);
    out_.tokens[opener].link = link;
    push(TokenKind::Close, s_.data() + pos_, 1, new_span(lines_.at(pos_)));
    out_.tokens.back().link = link;
    out_.tokens.back().delim = d;
    ++pos_;
    return {};
  }

  Step line_comment() {
    const std::size_t start = pos_;
    const std::size_t eol = s_.find('\n', start);
    pos_ = eol == kNone ? s_.size() : eol;
    const DocStyle style = line_doc_style(start);
    if (style == DocStyle::None) return {};
    std::string_view text = s_.substr(start + 3, pos_ - start - 3);
    if (text.ends_with('\r')) text.remove_suffix(1);
    push_doc(start, style, text);
    return {};
  }

  Step block_comment() {
    const std::size_t start = pos_;
    const DocStyle style = block_doc_style(start);
    const std::size_t end = block_comment_end(start);
    if (end == kNone) {
      return fail_at(start, style == DocStyle::None ? "unterminated block comment"
                                                    : "unterminated block doc-comment");
    }
    pos_ = end;
    if (style != DocStyle::None) push_doc(start, style, s_.substr(start + 3, end - start - 5));
    return {};
  }

  // `#[doc = r"text"]`, or `#![doc = r"text"]` for an inner doc comment, all
  // at the comment's start. The raw string takes one `#` more than the
  // longest run of `#` after a `"` in the text, so nothing in it can close it.
  void push_doc(std::size_t start, DocStyle style, std::string_view text) {
    std::size_t hashes = 0;
    std::size_t run = 0;
    for (const char c : text) {
      if (c == '"') {
        run = 1;
      } else if (c == '#' && run > 0) {
        ++run;
      } else {
        run = 0;
      }
      hashes = std::max(hashes, run);
    }
    std::string& lit = out_.arena.emplace_back();
    lit.reserve(text.size() + (2 * hashes) + 3);
    lit += 'r';
    lit.append(hashes, '#');
    lit += '"';
    // Line ends inside a block doc comment read as `\n`, as the compiler
    // reads the source.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') lit += text[i];
    }
    lit += '"';
    lit.append(hashes, '#');

    static constexpr std::string_view kDoc = "#![doc=]";
    const SourceLocation where = lines_.at(start);
    const char* k = kDoc.data();
    if (style == DocStyle::Inner) {
      push(TokenKind::Punct, k, 1, new_span(where), Spacing::Joint);
      push(TokenKind::Punct, k + 1, 1, new_span(where));
    } else {
      push(TokenKind::Punct, k, 1, new_span(where));
    }
    const SpanId open = new_span(where);
    push(TokenKind::Open, k + 2, 1, open);
    Token& opener = out_.tokens.back();
    opener.group_span = open;
    opener.delim = Delimiter::Bracket;
    opener.link = 4;
    push(TokenKind::Ident, k + 3, 3, new_span(where));
    push(TokenKind::Punct, k + 6, 1, new_span(where));
    push(TokenKind::Literal, lit.data(), lit.size(), new_span(where));
    push(TokenKind::Close, k + 7, 1, new_span(where));
    out_.tokens.back().delim = Delimiter::Bracket;
    out_.tokens.back().link = 4;
  }

  Step ident_or_prefixed() {
    const std::size_t start = pos_;
    const char c = s_[start];
    const char c1 = byte(start + 1);
    const char c2 = byte(start + 2);
    if (c == 'r' && c1 == '#' && is_id_start(peek(start + 2))) return raw_ident();
    if (c == 'r' && (c1 == '"' || c1 == '#')) return raw_string(start, start + 1, Quote::Str);
    if (c == 'b' && c1 == '"') return quoted_string(start, start + 1, Quote::ByteStr);
    if (c == 'b' && c1 == '\'') return char_literal(start, start + 1, Quote::Byte);
    if (c == 'b' && c1 == 'r' && (c2 == '"' || c2 == '#')) {
      return raw_string(start, start + 2, Quote::ByteStr);
    }
    if (c == 'c' && c1 == '"') return quoted_string(start, start + 1, Quote::CStr);
    if (c == 'c' && c1 == 'r' && (c2 == '"' || c2 == '#')) {
      return raw_string(start, start + 2, Quote::CStr);
    }
    const std::size_t end = eat_id_continue(start);
    if (const char after = byte(end); after == '"' || after == '\'' || after == '#') {
      return fail_at(start,
                     "prefix `" + std::string(s_.substr(start, end - start)) + "` is unknown");
    }
    push_source(TokenKind::Ident, start, end);
    pos_ = end;
    return {};
  }

  Step raw_ident() {
    const std::size_t start = pos_;
    const std::size_t end = eat_id_continue(start + 2);
    const std::string_view name = s_.substr(start + 2, end - start - 2);
    if (cannot_be_raw(name)) {
      return fail_at(start, "`" + std::string(name) + "` cannot be a raw identifier");
    }
    push(TokenKind::Ident, name.data(), name.size(), new_span(lines_.at(start)), Spacing::Alone,
         true);
    pos_ = end;
    return {};
  }

  // `'` starts a char literal, or a lifetime: `'a'` and `'\n'` are chars,
  // `'a` is a lifetime, and `'ab'` is a char literal too long.
  Step lifetime_or_char() {
    const std::size_t quote = pos_;
    const CodePoint first = decode(s_, quote + 1);
    const std::size_t second_at = quote + 1 + first.size;
    const char32_t second = peek(second_at);
    const bool may_be_lifetime =
        second != '\'' && (is_id_start(first.value) || is_digit(first.value));
    if (!may_be_lifetime) return char_literal(quote, quote, Quote::Char);

    std::size_t name = quote + 1;
    bool raw = false;
    if (first.value == 'r' && second == '#' && is_id_start(peek(second_at + 1))) {
      name = second_at + 1;
      raw = true;
    }
    const std::size_t end = eat_id_continue(name);
    if (!raw && byte(end) == '\'') {
      return fail_at(quote, "character literal may only contain one codepoint");
    }
    if (is_digit(first.value)) return fail_at(quote, "lifetimes cannot start with a number");
    if (raw && cannot_be_raw(s_.substr(name, end - name))) {
      return fail_at(quote,
                     "`" + std::string(s_.substr(name, end - name)) + "` cannot be a raw lifetime");
    }
    // Both halves of a lifetime start where its `'` does.
    const SourceLocation where = lines_.at(quote);
    push(TokenKind::Punct, s_.data() + quote, 1, new_span(where), Spacing::Joint);
    push(TokenKind::Ident, s_.data() + name, end - name, new_span(where), Spacing::Alone, raw);
    pos_ = end;
    return {};
  }

  // A char or byte literal from `start`, its `'` at `quote`.
  Step char_literal(std::size_t start, std::size_t quote, Quote kind) {
    const std::size_t close = single_quoted_end(quote);
    if (close == kNone) {
      return fail_at(start, kind == Quote::Char ? "unterminated character literal"
                                                : "unterminated byte constant");
    }
    if (auto r = check_quoted(quote + 1, close, kind); !r) return r;
    const std::size_t end = eat_suffix(close + 1);
    push_source(TokenKind::Literal, start, end);
    pos_ = end;
    return {};
  }

  // The offset of the `'` closing the char literal whose `'` is at `quote`,
  // or kNone. Gives up at a `/` or a line end, since an unclosed `'` is more
  // likely followed by a comment or more code than by its closing quote.
  [[nodiscard]] std::size_t single_quoted_end(std::size_t quote) const {
    const std::size_t p = quote + 1;
    const CodePoint first = decode(s_, p);
    if (first.value != '\\' && first.size != 0 && byte(p + first.size) == '\'') {
      return p + first.size;
    }
    for (std::size_t i = p; i < s_.size();) {
      const char c = s_[i];
      if (c == '\'') return i;
      if (c == '/' || (c == '\n' && byte(i + 1) != '\'')) break;
      i += c == '\\' ? 2 : 1;
    }
    return kNone;
  }

  // A string from `start`, its opening `"` at `quote`.
  Step quoted_string(std::size_t start, std::size_t quote, Quote kind) {
    std::size_t p = quote + 1;
    while (p < s_.size() && s_[p] != '"') p += s_[p] == '\\' ? 2 : 1;
    if (p >= s_.size()) {
      const char* what = "unterminated C string";
      if (kind == Quote::Str) what = "unterminated double quote string";
      if (kind == Quote::ByteStr) what = "unterminated double quote byte string";
      return fail_at(start, what);
    }
    if (auto r = check_quoted(quote + 1, p, kind); !r) return r;
    const std::size_t end = eat_suffix(p + 1);
    push_source(TokenKind::Literal, start, end);
    pos_ = end;
    return {};
  }

  // A raw string from `start`, its hashes starting at `hashes_at`.
  Step raw_string(std::size_t start, std::size_t hashes_at, Quote kind) {
    std::size_t p = hashes_at;
    while (byte(p) == '#') ++p;
    const std::size_t hashes = p - hashes_at;
    if (hashes > kMaxRawHashes) {
      return fail_at(start,
                     "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols");
    }
    if (p >= s_.size()) return fail_at(start, "unterminated raw string");
    if (s_[p] != '"') {
      return fail_at(p, "found invalid character " + quoted(peek(p)) +
                            "; only `#` is allowed in raw string delimitation");
    }
    const std::size_t body = p + 1;
    std::size_t close = body;
    for (;; ++close) {
      close = s_.find('"', close);
      if (close == kNone) return fail_at(start, "unterminated raw string");
      std::size_t h = 0;
      while (h < hashes && byte(close + 1 + h) == '#') ++h;
      if (h == hashes) break;
    }
    for (std::size_t i = body; i < close; ++i) {
      const auto b = static_cast<unsigned char>(s_[i]);
      if (kind == Quote::ByteStr && b >= 0x80) {
        return fail_at(i, "non-ASCII character in raw byte string literal");
      }
      if (kind == Quote::CStr && b == 0) {
        return fail_at(i, "null characters in C string literals are not supported");
      }
    }
    const std::size_t end = eat_suffix(close + 1 + hashes);
    push_source(TokenKind::Literal, start, end);
    pos_ = end;
    return {};
  }

  // Checks the body of a quoted literal, [begin, end): its escapes, and for a
  // char or byte literal that it holds exactly one character.
  Step check_quoted(std::size_t begin, std::size_t end, Quote kind) {
    const bool single = kind == Quote::Char || kind == Quote::Byte;
    const bool bytes = kind == Quote::Byte || kind == Quote::ByteStr;
    const char* null_in_c = "null characters in C string literals are not supported";
    std::size_t chars = 0;
    std::size_t p = begin;
    while (p < end) {
      ++chars;
      const CodePoint c = decode(s_, p);
      if (c.value != '\\') {
        if (single && (c.value == '\n' || c.value == '\r' || c.value == '\t' || c.value == '\'')) {
          return fail_at(p, "character constant must be escaped " + quoted(c.value));
        }
        if (bytes && c.value >= 0x80) {
          return fail_at(p, single ? "non-ASCII character in byte literal"
                                   : "non-ASCII character in byte string literal");
        }
        if (kind == Quote::CStr && c.value == 0) return fail_at(p, null_in_c);
        p += c.size;
        continue;
      }
      const std::size_t esc = p;
      const char32_t e = peek(p + 1);
      switch (e) {
        case 'n':
        case 'r':
        case 't':
        case '\\':
        case '\'':
        case '"':
          p += 2;
          break;
        case '0':
          if (kind == Quote::CStr) return fail_at(esc, null_in_c);
          p += 2;
          break;
        case 'x': {
          if (p + 4 > end || !is_hex_digit(peek(p + 2)) || !is_hex_digit(peek(p + 3))) {
            return fail_at(esc, "numeric character escape is too short");
          }
          const char32_t v = (hex_value(peek(p + 2)) * 16) + hex_value(peek(p + 3));
          if (!bytes && kind != Quote::CStr && v > 0x7F) {
            return fail_at(esc, "out of range hex escape");
          }
          if (kind == Quote::CStr && v == 0) return fail_at(esc, null_in_c);
          p += 4;
          break;
        }
        case 'u': {
          if (bytes) return fail_at(esc, "unicode escape in byte string");
          auto r = unicode_escape(esc, end, kind);
          if (!r) return LexFailure{std::move(r.error())};
          p = *r;
          break;
        }
        case '\n':
        case '\r':
          // A line continuation: the line end and the white space after it
          // are not part of the string.
          if (single || (e == '\r' && byte(p + 2) != '\n')) {
            return fail_at(esc, "unknown character escape " + quoted(e));
          }
          --chars;
          for (p += 1; p < end && (s_[p] == ' ' || s_[p] == '\t' || s_[p] == '\n' || s_[p] == '\r');
               ++p) {
          }
          break;
        default:
          return fail_at(esc, "unknown character escape " + quoted(e));
      }
    }
    if (single && chars == 0) return fail_at(begin - 1, "empty character literal");
    if (single && chars > 1) {
      return fail_at(begin - 1, "character literal may only contain one codepoint");
    }
    return {};
  }

  // `\u{...}` at `esc`: up to six hex digits, `_` allowed after the first.
  // Gives the offset after the `}`.
  LexResult<std::size_t> unicode_escape(std::size_t esc, std::size_t end, Quote kind) {
    std::size_t p = esc + 2;
    if (byte(p) != '{' || p >= end) return fail_at(esc, "incorrect unicode escape sequence");
    ++p;
    if (p < end && s_[p] == '_') return fail_at(esc, "invalid start of unicode escape `_`");
    char32_t value = 0;
    std::size_t digits = 0;
    for (; p < end && s_[p] != '}'; ++p) {
      const char c = s_[p];
      if (c == '_') continue;
      if (!is_hex_digit(static_cast<unsigned char>(c))) {
        return fail_at(p, "invalid character in unicode escape " + quoted(peek(p)));
      }
      if (++digits > 6) return fail_at(esc, "overlong unicode escape");
      value = (value * 16) + hex_value(static_cast<unsigned char>(c));
    }
    if (p >= end) return fail_at(esc, "unterminated unicode escape");
    if (digits == 0) return fail_at(esc, "empty unicode escape");
    if (value > 0x10FFFF) return fail_at(esc, "invalid unicode character escape");
    if (value >= 0xD800 && value <= 0xDFFF) {
      return fail_at(esc, "unicode escape must not be a surrogate");
    }
    if (kind == Quote::CStr && value == 0) {
      return fail_at(esc, "null characters in C string literals are not supported");
    }
    return p + 1;
  }

  // Skips digits and `_`; tells whether there was a digit.
  bool eat_digits(std::size_t& p, bool hex) const {
    bool any = false;
    for (;; ++p) {
      const auto c = static_cast<unsigned char>(byte(p));
      if (c == '_') continue;
      if (!(hex ? is_hex_digit(c) : is_digit(c))) return any;
      any = true;
    }
  }

  // Integers and floats as rustc splits them: `1..2` and `1.foo` keep `1` an
  // integer, `2.` is a float, and a suffix is any identifier right after.
  Step number() {
    const std::size_t start = pos_;
    std::size_t p = start + 1;
    unsigned base = 10;
    std::size_t digits = p;
    bool empty_int = false;
    if (s_[start] == '0') {
      const char c = byte(p);
      if (c == 'b' || c == 'o' || c == 'x') {
        base = 16;
        if (c == 'b') base = 2;
        if (c == 'o') base = 8;
        digits = ++p;
        empty_int = !eat_digits(p, base == 16);
      } else {
        eat_digits(p, false);
      }
    } else {
      eat_digits(p, false);
    }
    if (empty_int) return fail_at(start, "no valid digits found for number");
    const std::size_t digits_end = p;

    bool is_float = false;
    bool empty_exponent = false;
    const auto exponent = [&] {
      ++p;
      if (byte(p) == '+' || byte(p) == '-') ++p;
      empty_exponent = !eat_digits(p, false);
    };
    if (byte(p) == '.' && byte(p + 1) != '.' && !is_id_start(peek(p + 1))) {
      is_float = true;
      ++p;
      if (is_digit(static_cast<unsigned char>(byte(p)))) {
        eat_digits(p, false);
        if (byte(p) == 'e' || byte(p) == 'E') exponent();
      }
    } else if (byte(p) == 'e' || byte(p) == 'E') {
      is_float = true;
      exponent();
    }
    if (base < 10) {
      for (std::size_t i = digits; i < digits_end; ++i) {
        if (s_[i] != '_' && static_cast<unsigned>(s_[i] - '0') >= base) {
          return fail_at(i, "invalid digit for a base " + std::to_string(base) + " literal");
        }
      }
    }
    if (is_float && base != 10) {
      std::string what = "hexadecimal";
      if (base == 2) what = "binary";
      if (base == 8) what = "octal";
      return fail_at(start, what + " float literal is not supported");
    }
    if (empty_exponent) return fail_at(start, "expected at least one digit in exponent");
    const std::size_t end = eat_suffix(p);
    push_source(TokenKind::Literal, start, end);
    pos_ = end;
    return {};
  }

  LexedSource& out_;
  std::string_view s_;
  LineCounter lines_;
  std::size_t pos_ = 0;
  std::vector<std::size_t> open_;  // indices of the Open tokens not yet closed
};

}  // namespace

LexResult<void> lex(LexedSource& out, std::string text) {
  out.text = std::move(text);
  out.arena.clear();
  out.tokens = TokenStream{};
  out.spans.assign(1, SourceLocation{});
  auto r = Lexer(out).run();
  // A half-lexed stream may be unbalanced; nobody gets to read one.
  if (!r) out.tokens = TokenStream{};
  return r;
}

}  // namespace norvane::tools
