// The token model shared by every stage of the engine.
//
// A token stream is one flat array of fixed-size records. A delimited group
// is an `Open` record, the group's contents, and a `Close` record; the two
// delimiter records store the distance to each other, so a balanced slice of
// one array can be copied into another without fixing anything up. Text is
// never owned by a token: it points into a buffer that outlives the stream
// (the decoded input, the lexed source, or the static text of a template).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "syntax/str.hpp"
#include "syntax/text.hpp"

namespace norvane::syntax {

// Index into the span table of the host. 0 is always the call site.
using SpanId = std::uint32_t;
inline constexpr SpanId kCallSite = 0;

enum class TokenKind : std::uint8_t {
  Ident,
  Punct,
  Literal,
  Open,
  Close,
};

enum class Delimiter : std::uint8_t {
  Paren,
  Brace,
  Bracket,
  None,  // an invisible group, as left behind by a declarative macro
};

enum class Spacing : std::uint8_t {
  Alone,
  Joint,
};

// Where the names a token spells resolve, apart from where it is located (its
// span). The input's tokens resolve as their spans do. The tokens the engine
// writes resolve at the mixed site wherever they are located: there the names
// of items resolve as at the call site, while the locals and parameters of
// the generated code are the engine's own, which no name of the input can
// capture or shadow, and the keywords are those of the engine's edition. A
// name the engine makes that binds what the input names (a typed path's
// captures) resolves at the call site: as the input's code does, apart from
// the engine's locals, yet inside the derive's expansion, where the compiler
// reports no use of a deprecated item or field.
enum class Resolution : std::uint8_t {
  Own,        // as its span does
  MixedSite,  // at the mixed site
  CallSite    // at the call site
};

enum class Diag : std::uint8_t;  // the engine's messages (diagnostics.hpp)

struct Token {
  const char* text = nullptr;  // identifier, literal or single punct char
  std::uint32_t len = 0;
  // Ident, Punct, Literal: the token's span. Open: the opening delimiter.
  // Close: the closing delimiter.
  SpanId span = kCallSite;
  // Open: the span of the whole group, which a group takes when it is
  // handed back to the host. Unused otherwise.
  SpanId group_span = kCallSite;
  // Open: index distance to the matching Close. Close: distance back to the
  // matching Open. Zero otherwise.
  std::uint32_t link = 0;
  TokenKind kind = TokenKind::Punct;
  Delimiter delim = Delimiter::None;
  Spacing spacing = Spacing::Alone;
  bool raw = false;  // identifier written as r#name
  Resolution resolution = Resolution::Own;
  // Ident: the compiler judges whether the text is an identifier (a name
  // beyond ASCII, which Unicode's tables decide); when it refuses it, the
  // answer is the error `refusal` at this token's span instead, the name in
  // its one hole as Rust's debug form writes it.
  bool asks = false;
  Diag refusal{};

  [[nodiscard]] Str str() const { return {text, len}; }
  [[nodiscard]] bool is_ident(Str s) const {
    return kind == TokenKind::Ident && !raw && str() == s;
  }
  [[nodiscard]] bool is_punct(char c) const {
    return kind == TokenKind::Punct && len == 1 && text[0] == c;
  }
  [[nodiscard]] bool is_open(Delimiter d) const { return kind == TokenKind::Open && delim == d; }
};

static_assert(sizeof(Token) == 32, "tokens are small fixed-size records");

// One token tree: a whole group for an Open token, else one token.
inline const Token* skip_tree(const Token* p) {
  return p->kind == TokenKind::Open ? p + p->link + 1 : p + 1;
}
inline bool is_open_none(const Token* p) {
  return p->kind == TokenKind::Open && p->delim == Delimiter::None;
}
inline bool is_close_none(const Token* p) {
  return p->kind == TokenKind::Close && p->delim == Delimiter::None;
}
// A delimiter of an invisible group.
inline bool is_invisible(const Token* p) { return is_open_none(p) || is_close_none(p); }

// What was wrong with a code template (quote.hpp) that wrote into a stream.
enum class TemplateFault : std::uint8_t {
  None,
  Lexing,      // a character no template uses, an unclosed string or group
  Unbound,     // a placeholder that no binding fills
  Unused,      // a binding that fills no placeholder
  BoundTwice,  // two bindings of one name
};

// An owned, flat token stream: the output of the builders and the decoded
// input. It looks like a vector of tokens; besides the tokens it owns the text
// that generated tokens were given (numbers, built strings), which travels
// with the tokens when one stream is appended to another. So does the first
// fault of a template that wrote into it: a stream with a fault holds code
// the engine could not write, whatever it holds besides.
//
// Its storage is its own rather than a standard container: tokens are
// trivially copyable records, so one growth routine, out of line, serves
// every stream, and the engine instantiates no container for them.
class TokenStream {
 public:
  using value_type = Token;
  using iterator = Token*;
  using const_iterator = const Token*;

  // The special members, growth, `own` and `append` are defined out of
  // line: every generator makes, copies and drops streams by the dozen, and
  // inline they would be compiled into each of those places.
  TokenStream() noexcept = default;
  TokenStream(std::initializer_list<Token> tokens);
  TokenStream(const TokenStream& other);
  TokenStream(TokenStream&& other) noexcept;
  TokenStream& operator=(const TokenStream& other);
  TokenStream& operator=(TokenStream&& other) noexcept;
  ~TokenStream();

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const Token* data() const { return tokens_; }
  [[nodiscard]] Token* data() { return tokens_; }
  [[nodiscard]] iterator begin() { return tokens_; }
  [[nodiscard]] iterator end() { return tokens_ + size_; }
  [[nodiscard]] const_iterator begin() const { return tokens_; }
  [[nodiscard]] const_iterator end() const { return tokens_ + size_; }
  [[nodiscard]] Token& operator[](std::size_t i) { return tokens_[i]; }
  [[nodiscard]] const Token& operator[](std::size_t i) const { return tokens_[i]; }
  [[nodiscard]] Token& back() { return tokens_[size_ - 1]; }
  [[nodiscard]] const Token& back() const { return tokens_[size_ - 1]; }
  // Room for `n` tokens in all.
  void reserve(std::size_t n) {
    if (n > capacity_) grow_to(n);
  }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }
  void push_back(const Token& t) {
    if (size_ == capacity_) grow_to(size_ + 1);
    tokens_[size_++] = t;
  }
  // Appends a run of tokens whose text outlives this stream.
  void append(const Token* first, const Token* last);

  // Keeps `text` alive as long as this stream (or one it is appended to) and
  // returns a view of it for a token.
  Str own(Text text);

  // Appends another stream's tokens and shares ownership of its text; takes
  // its fault when this stream has none.
  void append(const TokenStream& other);

  // The first fault of a template that wrote into this stream, or into one
  // appended to it; None when there is none.
  [[nodiscard]] TemplateFault fault() const { return fault_; }
  // Records `fault` unless the stream has one already.
  void fail(TemplateFault fault) {
    if (fault_ == TemplateFault::None) fault_ = fault;
  }

 private:
  // One owned text, shared by every stream that holds it, so that appending
  // a stream copies no text. The text lives in a heap node that never moves,
  // so views of it stay valid while any holder does. The streams sharing a
  // text all belong to one expansion, on one thread, so the count needs no
  // atomics.
  struct Shared;

  // At least `n` tokens of room, at least doubling.
  void grow_to(std::size_t n);
  void make_room_for_texts(std::size_t n);
  // Shares `n` texts of another stream.
  void hold(Shared* const* texts, std::size_t n);
  void release();
  // Takes the other's storage, leaving it empty; this stream holds none.
  void take(TokenStream& other) noexcept;

  Token* tokens_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  Shared** texts_ = nullptr;  // each held once by this stream
  std::size_t text_count_ = 0;
  std::size_t text_capacity_ = 0;
  TemplateFault fault_ = TemplateFault::None;
};

// A balanced run of tokens inside some stream; `end` is one past the last.
struct TokenRange {
  const Token* begin = nullptr;
  const Token* end = nullptr;

  [[nodiscard]] bool empty() const { return begin == end; }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(end - begin); }
  // Span of the first and of the last token, the call site when empty.
  [[nodiscard]] SpanId first_span() const { return empty() ? kCallSite : begin->span; }
  [[nodiscard]] SpanId last_span() const { return empty() ? kCallSite : (end - 1)->span; }
};

// The range inside the invisible groups that enclose the whole of it, as a
// macro's fragment (`$t:ty`) leaves them: the tokens inside are the caller's,
// while the groups' delimiters carry the fragment's place in the macro body.
// Errors about the range, and code written at its place, belong inside.
inline TokenRange inside_invisible(TokenRange r) {
  while (r.begin != nullptr && r.size() > 2 && is_open_none(r.begin) &&
         r.begin + r.begin->link == r.end - 1) {
    r = {r.begin + 1, r.end - 1};
  }
  return r;
}

// Copies a range of tokens whose text outlives `out` (input tokens, template
// tokens). Tokens of a generated stream are appended with TokenStream::append.
inline void append(TokenStream& out, TokenRange r) { out.append(r.begin, r.end); }

inline TokenRange range_of(const TokenStream& s) { return {s.data(), s.data() + s.size()}; }

// Whether two ranges are written alike: the same tokens, whatever their
// spans, spacing and invisible groups. Types compare this way wherever a
// state type is inferred, so `AppState` and `self::AppState` differ.
bool written_alike(TokenRange a, TokenRange b);

}  // namespace norvane::syntax
