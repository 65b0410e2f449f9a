#include "syntax/literal.hpp"

#include <cstddef>
#include <cstdint>

#include "syntax/optional.hpp"
#include "syntax/str.hpp"

namespace norvane::syntax {
namespace {

// The quoted text of a string literal, without the quotes and the hashes of
// a raw string.
struct Body {
  Str text;
  bool raw;
};

// The body of a string literal; none for every other literal.
Optional<Body> string_body(Str lit) {
  bool raw = false;
  std::size_t hashes = 0;
  std::size_t i = 0;
  if (i < lit.size() && lit[i] == 'r') {
    raw = true;
    ++i;
    while (i < lit.size() && lit[i] == '#') {
      ++hashes;
      ++i;
    }
  }
  // Byte and C strings end here, as they begin with neither `r` nor a quote.
  if (i >= lit.size() || lit[i] != '"') return kNone;
  // The length check that follows keeps a lone `"` from serving as both quotes, and `end` from
  // falling before `begin`.
  const std::size_t begin = i + 1;
  // The literal ends with `"` and the hashes: a suffix after them is refused.
  if (lit.size() < begin + 1 + hashes) return kNone;
  // For `r#"ab"#`, seven characters with one hash, `begin` is 3 and `end` is 5, which leaves `ab`.
  const std::size_t end = lit.size() - hashes - 1;
  if (lit[end] != '"') return kNone;
  for (std::size_t h = end + 1; h < lit.size(); ++h) {
    if (lit[h] != '#') return kNone;
  }
  return Body{lit.substr(begin, end - begin), raw};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Resolves the escapes of an ordinary string's text; false on a malformed one.
bool unescape(Str s, Text& out) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;  // CRLF reads as LF
      out += s[i];
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
      case '\'':
      case '"':
        out += s[i];
        break;
      case '0':
        out += '\0';
        break;
      case 'x': {
        if (i + 2 >= s.size()) return false;
        const int hi = hex_digit(s[i + 1]);
        const int lo = hex_digit(s[i + 2]);
        // The first digit stops at 7, so the value is at most 0x7F: a larger one would add a lone
        // byte that is not valid UTF-8.
        if (hi < 0 || hi > 7 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        if (i + 1 >= s.size() || s[i + 1] != '{') return false;
        std::uint32_t cp = 0;
        std::size_t digits = 0;
        std::size_t j = i + 2;
        for (; j < s.size() && s[j] != '}'; ++j) {
          if (s[j] == '_') continue;
          const int d = hex_digit(s[j]);
          // Underscores are not counted, and six digits reach at most 0xFFFFFF, so `cp` cannot
          // overflow.
          if (d < 0 || ++digits > 6) return false;
          cp = cp * 16 + static_cast<std::uint32_t>(d);
        }
        if (j == s.size() || digits == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
          return false;
        }
        append_utf8(out, cp);
        // Leaves `i` on the `}`, which the loop's own increment then passes.
        i = j;
        break;
      }
      case '\n':
      case '\r':
        // A backslash at the end of a line skips the line break and the
        // blanks that begin the next line.
        while (i + 1 < s.size() && is_blank(s[i + 1])) ++i;
        break;
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

// The lead byte gives the length and the smallest code point that needs it. `C0 80` decodes to 0,
// below the 0x80 of two-byte forms, so it is refused as overlong.
std::size_t find_invalid_utf8(Str s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
      min = 0x10000;
    } else {
      return i;
    }
    if (s.size() - i < len) return i;
    for (std::size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += len;
  }
  return Str::npos;
}

// Does not check `cp`: the caller rules out surrogates and values past 0x10FFFF, as `unescape`
// does. U+20AC takes the three-byte branch and gives `E2 82 AC`.
void append_utf8(Text& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Looks only at the delimiters, so a literal with a malformed escape passes here and still fails
// in `string_literal_value`.
bool is_string_literal(const Token& t) {
  return t.kind == TokenKind::Literal && string_body(t.str()).has_value();
}

Result<Text> string_literal_value(const Token& t) {
  const Optional<Body> body = t.kind == TokenKind::Literal ? string_body(t.str()) : kNone;
  Text out;
  // In a raw string backslashes stay as written; only CRLF changes, to LF.
  if (body && body->raw) {
    for (std::size_t i = 0; i < body->text.size(); ++i) {
      if (body->text[i] == '\r' && i + 1 < body->text.size() && body->text[i + 1] == '\n') continue;
      out += body->text[i];
    }
    return out;
  }
  if (!body || !unescape(body->text, out)) {
    return fail(Error::at(t.span, message(Diag::ExpectedStringLiteral)));
  }
  return out;
}

}  // namespace norvane::syntax
