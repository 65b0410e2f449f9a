// Parser basics: the cursor over a flat token range, invisible groups, errors,
// identifiers, puncts, groups and lookahead messages.
//
// Invisible groups are transparent: the peeking and consuming operations step
// over their delimiters as if they were not there. Node ranges must stay
// balanced all the same, so every node is taken between a Mark and since(),
// which closes over the invisible groups that a node opened and trims or widens
// the range when the node started or ended inside one.
#include <cstddef>
#include <string>
#include <string_view>

#include "syntax/deep_stack.hpp"
#include "syntax/lexicon.hpp"
#include "syntax/parse.hpp"

namespace norvane::syntax {
namespace {

const Token* skip_invisible_from(const Token* p, const Token* end) {
  while (p < end && is_invisible(p)) ++p;
  return p;
}

// [b, e) made balanced: invisible delimiters whose partner lies outside are
// trimmed off the edges; one left in the middle widens the range to take in
// its partner.
TokenRange balanced(const Token* b, const Token* e) {
  for (;;) {
    for (bool changed = true; changed;) {
      changed = false;
      if (b < e && (is_close_none(b) || (is_open_none(b) && b + b->link >= e))) {
        ++b;
        changed = true;
      }
      if (e > b && (is_open_none(e - 1) || (is_close_none(e - 1) && e - 1 - (e - 1)->link < b))) {
        --e;
        changed = true;
      }
    }
    const Token* nb = b;
    const Token* ne = e;
    for (const Token* p = b; p < e;) {
      if (is_open_none(p)) {
        if (p + p->link < e) {
          p += p->link + 1;
          continue;
        }
        if (p + p->link + 1 > ne) ne = p + p->link + 1;
      } else if (is_close_none(p)) {
        if (p - p->link < nb) nb = p - p->link;
      } else {
        p = skip_tree(p);
        continue;
      }
      ++p;
    }
    if (nb == b && ne == e) return {b, e};
    b = nb;
    e = ne;
  }
}

Message join_expected(const std::string_view* displays, std::size_t count) {
  switch (count) {
    case 0:
      return message<Diag::UnexpectedToken>();
    case 1:
      return message<Diag::ExpectedOne>(displays[0]);
    case 2:
      return message<Diag::ExpectedEither>(displays[0], displays[1]);
    default:
      break;
  }
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) list += ", ";
    list += displays[i];
  }
  return message<Diag::ExpectedOneOf>(list);
}

}  // namespace

bool Parser::eof() const { return peek() == nullptr; }

const Token* Parser::peek() const {
  const Token* p = skip_invisible_from(cur_, end_);
  return p < end_ ? p : nullptr;
}

const Token* Parser::peek_nth(std::size_t n) const {
  const Token* p = cur_;
  for (; n > 0; --n) {
    p = skip_invisible_from(p, end_);
    if (p >= end_) return nullptr;
    p = skip_tree(p);
  }
  p = skip_invisible_from(p, end_);
  return p < end_ ? p : nullptr;
}

bool Parser::peek_ident(std::string_view text) const {
  const Token* t = peek();
  return t != nullptr && t->is_ident(text);
}

bool Parser::peek_punct(char c) const {
  const Token* t = peek();
  return t != nullptr && t->is_punct(c);
}

void Parser::skip_invisible() {
  while (cur_ < end_ && is_invisible(cur_)) {
    ++cur_;
    ++crossed_;
  }
}

TokenRange Parser::advance() {
  skip_invisible();
  if (cur_ >= end_) return {cur_, cur_};
  const Token* begin = cur_;
  cur_ = skip_tree(cur_);
  return {begin, cur_};
}

Error Parser::error(Message message) const {
  const Token* t = peek();
  if (t == nullptr) return Error::at(scope_, syntax::message<Diag::UnexpectedEnd>(message.text()));
  return Error::at(t->span, std::move(message));
}

bool Parser::is_keyword(const Token& t) {
  return t.kind == TokenKind::Ident && !t.raw && is_keyword_in_every_edition(t.str());
}

Result<Ident> Parser::parse_ident() {
  const Token* t = peek();
  if (t == nullptr || t->kind != TokenKind::Ident || is_keyword(*t)) {
    return fail(error(message<Diag::ExpectedIdentifier>()));
  }
  advance();
  return Ident{t->str(), t->raw, t->span};
}

Result<const Token*> Parser::parse_punct(char c) {
  const Token* t = peek();
  if (t == nullptr || !t->is_punct(c)) {
    const char quoted[] = {'`', c, '`', '\0'};
    return fail(error(message<Diag::ExpectedOne>(quoted)));
  }
  advance();
  return t;
}

Result<Parser> Parser::parse_group(Delimiter d) {
  const Token* t = peek();
  if (t == nullptr || !t->is_open(d)) {
    switch (d) {
      case Delimiter::Paren:
        return fail(error(message<Diag::ExpectedParentheses>()));
      case Delimiter::Brace:
        return fail(error(message<Diag::ExpectedCurlyBraces>()));
      case Delimiter::Bracket:
        return fail(error(message<Diag::ExpectedSquareBrackets>()));
      case Delimiter::None:
        break;
    }
    return fail(error(message<Diag::ExpectedInvisibleGroup>()));
  }
  advance();
  const Token* close = t + t->link;
  Parser inner({t + 1, close}, close->span);
  inner.depth_ = depth_;
  return inner;
}

Result<void> Parser::expect_eof() const {
  if (const Token* t = peek(); t != nullptr)
    return fail(Error::at(t->span, message<Diag::UnexpectedToken>()));
  return {};
}

Parser::Mark Parser::mark() {
  while (cur_ < end_) {
    if (is_close_none(cur_)) {
      ++cur_;
      ++crossed_;
    } else if (is_open_none(cur_) && cur_->link == 1) {
      cur_ += 2;
    } else {
      break;
    }
  }
  return {cur_, crossed_};
}

TokenRange Parser::since(Mark m) {
  while (cur_ < end_ && is_close_none(cur_) && cur_ - cur_->link >= m.at) {
    ++cur_;
    ++crossed_;
  }
  if (crossed_ == m.crossed) return {m.at, cur_};
  return balanced(m.at, cur_);
}

Result<void> Parser::descend() {
  if (depth_ >= kShallowNestingDepth && !may_nest_past_shallow_limit(depth_)) {
    return fail(error(message<Diag::NestingTooDeep>()));
  }
  ++depth_;
  return {};
}

bool Parser::peek_path_sep() const {
  const Token* t = peek();
  if (t == nullptr || !t->is_punct(':') || t->spacing != Spacing::Joint) return false;
  const Token* u = peek_nth(1);
  return u != nullptr && u->is_punct(':');
}

bool Parser::peek_lifetime() const {
  if (!peek_punct('\'')) return false;
  const Token* t = peek_nth(1);
  return t != nullptr && t->kind == TokenKind::Ident;
}

bool Parser::peek_segment() const {
  const Token* t = peek();
  if (t == nullptr || t->kind != TokenKind::Ident) return false;
  return !is_keyword(*t) || (!t->raw && is_path_keyword(t->str()));
}

Result<Ident> Parser::parse_lifetime() {
  if (!peek_lifetime()) return fail(error(message<Diag::ExpectedLifetime>()));
  advance();
  const Token* name = peek();
  advance();
  return Ident{name->str(), name->raw, name->span};
}

Result<void> Parser::parse_lifetime_bounds() {
  while (peek_lifetime()) {
    if (auto r = parse_lifetime(); !r) return fail(std::move(r.error()));
    if (!peek_punct('+')) break;
    advance();
  }
  return {};
}

Result<void> Parser::skip_outer_attributes() {
  while (peek_punct('#')) {
    if (const Token* bang = peek_nth(1); bang != nullptr && bang->is_punct('!')) {
      return fail(error(message<Diag::ExpectedOuterAttribute>()));
    }
    advance();
    if (auto g = parse_group(Delimiter::Bracket); !g) return fail(std::move(g.error()));
  }
  return {};
}

bool Lookahead::peek_ident(std::string_view text, std::string_view display) {
  tried_.push_back(display);
  return p_->peek_ident(text);
}

Error Lookahead::error() const { return p_->error(join_expected(tried_.data(), tried_.size())); }

}  // namespace norvane::syntax
