#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "norvane_macros.h"
#include "support.hpp"
#include "tools/wire.hpp"

namespace {

using norvane::testing::Diag;

struct Answer {
  std::uint32_t status;
  std::vector<Diag> diags;
};

// One derive through the C ABI, with the three spans of each group distinct
// as the host writes them.
Answer call(nvm_derive derive, const norvane::tools::LexedSource& src) {
  const std::vector<std::uint8_t> wire =
      norvane::tools::encode(src.tokens, norvane::tools::GroupSpans::Delimiters);
  nvm_buffer out{};
  const std::uint32_t status = nvm_expand(derive, wire.data(), wire.size(), &out);
  Answer a{status, {}};
  if (status != NVM_STATUS_INTERNAL_ERROR) {
    auto answer = norvane::tools::decode_answer({out.data, out.len}, src.tokens);
    EXPECT_TRUE(answer) << answer.error().message;
    if (answer) {
      for (const auto& e :
           norvane::tools::rendered_errors(norvane::syntax::range_of(answer->tokens)))
        a.diags.push_back(norvane::testing::located(src, e));
    }
  }
  nvm_buffer_free(&out);
  return a;
}

std::string parens(std::size_t n) { return std::string(n, '(') + std::string(n, ')'); }

TEST(Abi, InputNestedPastTheGroupLimitIsACompileErrorAtTheFirstGroupPastIt) {
  // `{` and `[` are two levels: 4094 parentheses reach the limit, 4095 pass it.
  // Within it the attribute is read, and refused at the first token inside.
  const auto at_limit = norvane::testing::lex_or_die("struct S {\n    #[from_ref" + parens(4094) +
                                                     "]\n    a: u8,\n}");
  const Answer ok = call(NVM_DERIVE_FROM_REF, *at_limit);
  EXPECT_EQ(ok.status, NVM_STATUS_OK);
  EXPECT_EQ(ok.diags, (std::vector<Diag>{{"expected `skip`", "2:16", "2:16"}}));

  const auto past = norvane::testing::lex_or_die("struct S {\n    #[from_ref" + parens(4095) +
                                                 "]\n    a: u8,\n}");
  const std::string col = "2:" + std::to_string(14 + 4095);
  for (const nvm_derive d : {NVM_DERIVE_FROM_REQUEST, NVM_DERIVE_FROM_REQUEST_PARTS,
                             NVM_DERIVE_TYPED_PATH, NVM_DERIVE_FROM_REF}) {
    const Answer refused = call(d, *past);
    EXPECT_EQ(refused.status, NVM_STATUS_COMPILE_ERROR) << d;
    EXPECT_EQ(refused.diags, (std::vector<Diag>{{"groups nested more than 4096 deep", col, col}}))
        << d;
  }
}

}  // namespace
