#include "syntax/token.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace norvane::syntax {

TokenStream::TokenStream() noexcept = default;
TokenStream::TokenStream(std::initializer_list<Token> tokens) : tokens_(tokens) {}
TokenStream::TokenStream(const TokenStream& other) = default;
TokenStream::TokenStream(TokenStream&& other) noexcept = default;
TokenStream& TokenStream::operator=(const TokenStream& other) = default;
TokenStream& TokenStream::operator=(TokenStream&& other) noexcept = default;
TokenStream::~TokenStream() = default;

std::string_view TokenStream::own(std::string text) {
  owned_.emplace_back(std::move(text));
  return owned_.back().view();
}

void TokenStream::append(const TokenStream& other) {
  tokens_.insert(tokens_.end(), other.tokens_.begin(), other.tokens_.end());
  owned_.insert(owned_.end(), other.owned_.begin(), other.owned_.end());
}

}  // namespace norvane::syntax
