/*
 * Manages the storage behind a token stream: one array of tokens and one of pointers to counted
 * texts, both grown by the same byte-copying routine. Appending a stream copies its tokens and
 * then adds a holder to each of its texts, so views into those texts stay valid after the source
 * stream is gone. Each entry in the text array stands for one count, which release gives back; the
 * last holder deletes the text. The comparison of two ranges at the end uses none of this state.
 */
#include "syntax/token.hpp"

#include <cstring>
#include <new>
#include <utility>

#include "syntax/str.hpp"

namespace norvane::syntax {

struct TokenStream::Shared {
  std::size_t holders;
  Text text;
};

namespace {

// A new block for `n` records of `size` bytes, holding a copy of the first
// `used` records of `old`, which is freed.
void* regrow(void* old, std::size_t used, std::size_t n, std::size_t size) {
  // Copying bytes is enough because the records are tokens or plain pointers, which need no
  // constructor run.
  void* block = ::operator new(n* size);
  if (used != 0) std::memcpy(block, old, used * size);
  ::operator delete(old);
  return block;
}

// Twice the capacity, or `need` when that is more.
std::size_t next_capacity(std::size_t capacity, std::size_t need) {
  // From 0, a need of 3 gives 8; from 8, a need of 9 gives 16 and a need of 40 gives 40.
  const std::size_t doubled = capacity == 0 ? 8 : 2 * capacity;
  return doubled > need ? doubled : need;
}

}  // namespace

TokenStream::TokenStream(std::initializer_list<Token> tokens) {
  append(tokens.begin(), tokens.end());
}

TokenStream::TokenStream(const TokenStream& other) : fault_(other.fault_) {
  append(other.begin(), other.end());
  hold(other.texts_, other.text_count_);
}

TokenStream::TokenStream(TokenStream&& other) noexcept { take(other); }

TokenStream& TokenStream::operator=(const TokenStream& other) {
  // The copy is complete before the old contents are released.
  if (this != &other) *this = TokenStream(other);
  return *this;
}

TokenStream& TokenStream::operator=(TokenStream&& other) noexcept {
  if (this != &other) {
    // Taking overwrites the pointers without freeing them, so the old storage must go first.
    release();
    take(other);
  }
  return *this;
}

void TokenStream::take(TokenStream& other) noexcept {
  tokens_ = std::exchange(other.tokens_, nullptr);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  texts_ = std::exchange(other.texts_, nullptr);
  text_count_ = std::exchange(other.text_count_, 0);
  text_capacity_ = std::exchange(other.text_capacity_, 0);
  fault_ = std::exchange(other.fault_, TemplateFault::None);
}

TokenStream::~TokenStream() { release(); }

void TokenStream::release() {
  for (std::size_t i = 0; i < text_count_; ++i) {
    if (--texts_[i]->holders == 0) delete texts_[i];
  }
  ::operator delete(static_cast<void*>(texts_));
  ::operator delete(tokens_);
  texts_ = nullptr;
  tokens_ = nullptr;
  size_ = capacity_ = text_count_ = text_capacity_ = 0;
  fault_ = TemplateFault::None;
}

void TokenStream::grow_to(std::size_t n) {
  const std::size_t capacity = next_capacity(capacity_, n);
  tokens_ = static_cast<Token*>(regrow(tokens_, size_, capacity, sizeof(Token)));
  capacity_ = capacity;
}

void TokenStream::append(const Token* first, const Token* last) {
  const auto n = static_cast<std::size_t>(last - first);
  if (n == 0) return;
  if (size_ + n > capacity_) {
    // A run of this stream's own tokens moves with them.
    const bool own_run = first >= tokens_ && first < tokens_ + size_;
    const std::size_t at = own_run ? static_cast<std::size_t>(first - tokens_) : 0;
    grow_to(size_ + n);
    if (own_run) first = tokens_ + at;
  }
  // The regions cannot overlap: a run of own tokens ends at size_ at the latest, where the copy
  // starts.
  std::memcpy(tokens_ + size_, first, n * sizeof(Token));
  size_ += n;
}

void TokenStream::make_room_for_texts(std::size_t n) {
  if (text_count_ + n <= text_capacity_) return;
  const std::size_t capacity = next_capacity(text_capacity_, text_count_ + n);
  texts_ = static_cast<Shared**>(
      regrow(static_cast<void*>(texts_), text_count_, capacity, sizeof(Shared*)));
  text_capacity_ = capacity;
}

void TokenStream::hold(Shared* const* texts, std::size_t n) {
  if (n == 0) return;
  make_room_for_texts(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A text this stream already holds gets another entry and another count, so release stays
    // balanced.
    ++texts[i]->holders;
    texts_[text_count_++] = texts[i];
  }
}

Str TokenStream::own(Text text) {
  // Room comes first, so storing the new node's pointer cannot fail and leave the node without an
  // owner.
  make_room_for_texts(1);
  Shared* owned = new Shared{1, std::move(text)};
  texts_[text_count_++] = owned;
  return owned->text;
}

void TokenStream::append(const TokenStream& other) {
  // A stream appended to itself is appended as a copy: growing would move
  // what is being read.
  if (&other == this) return append(TokenStream(other));
  append(other.begin(), other.end());
  hold(other.texts_, other.text_count_);
  fail(other.fault_);
}

bool written_alike(TokenRange a, TokenRange b) {
  auto skip = [](const Token* t, const Token* end) {
    while (t != end && is_invisible(t)) ++t;
    return t;
  };
  // Both cursors rest on a visible token or the end, so `u8` in an invisible group matches a bare
  // `u8`.
  const Token* x = skip(a.begin, a.end);
  const Token* y = skip(b.begin, b.end);
  while (x != a.end && y != b.end) {
    if (x->kind != y->kind || x->delim != y->delim || x->raw != y->raw || x->str() != y->str()) {
      return false;
    }
    x = skip(x + 1, a.end);
    y = skip(y + 1, b.end);
  }
  // A range that runs out first, as `a` against `a::b`, differs; two empty ranges are alike.
  return x == a.end && y == b.end;
}

}  // namespace norvane::syntax
