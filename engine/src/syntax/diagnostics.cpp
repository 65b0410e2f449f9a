#include "syntax/diagnostics.hpp"

namespace norvane::syntax {

Message fill(Diag d, std::initializer_list<std::string_view> arguments) {
  using diagnostics_detail::kHoleClose;
  using diagnostics_detail::kHoleOpen;
  const std::string_view text = diagnostics_detail::kTexts[static_cast<std::size_t>(d)];
  std::string out;
  const std::string_view* argument = arguments.begin();
  std::size_t from = 0;
  for (std::size_t open = text.find(kHoleOpen); open != std::string_view::npos;
       open = text.find(kHoleOpen, from)) {
    out.append(text.substr(from, open - from));
    out.append(*argument++);
    from = text.find(kHoleClose, open) + kHoleClose.size();
  }
  out.append(text.substr(from));
  return Message(std::move(out));
}

}  // namespace norvane::syntax
