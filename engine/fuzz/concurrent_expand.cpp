// Several threads calling the C ABI at once, as rustc may expand in parallel:
// every answer must equal the one a single thread got for the same input.
// Built under ThreadSanitizer by the `tsan` preset; the plain build checks
// the answers alone.
//
//   concurrent-expand [--threads N] [--rounds N] FILE_OR_DIR...
//
// A file that lexes as Rust is encoded as the host would; every file is also
// taken as it is, as a wire buffer.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/codec.hpp"
#include "derives.hpp"
#include "norvane_macros.h"
#include "tools/lexer.hpp"
#include "tools/token_edit.hpp"
#include "tools/wire.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Answer {
  std::uint32_t status = 0;
  Bytes bytes;
  friend bool operator==(const Answer&, const Answer&) = default;
};

Answer call(std::uint32_t derive, const Bytes& input) {
  nvm_buffer out{};
  const std::uint32_t status = nvm_expand(derive, input.data(), input.size(), &out);
  Answer a{status, Bytes(out.data, out.data + out.len)};
  nvm_buffer_free(&out);
  return a;
}

void add_file(const std::filesystem::path& path, std::vector<Bytes>& inputs) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  inputs.emplace_back(text.begin(), text.end());
  norvane::tools::LexedSource src;
  if (norvane::tools::lex(src, std::move(text)) && !src.tokens.empty()) {
    inputs.push_back(norvane::tools::encode(norvane::tools::with_invisible_groups(src.tokens),
                                            norvane::tools::GroupSpans::Delimiters));
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 8;
  unsigned rounds = 4;
  std::vector<Bytes> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if ((arg == "--threads" || arg == "--rounds") && i + 1 < argc) {
      (arg == "--threads" ? threads : rounds) =
          static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
      continue;
    }
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) add_file(entry.path(), inputs);
      }
    } else {
      add_file(arg, inputs);
    }
  }
  if (inputs.empty() || threads == 0) {
    std::fprintf(stderr, "usage: concurrent-expand [--threads N] [--rounds N] FILE_OR_DIR...\n");
    return 2;
  }

  // Every (input, derive) pair, answered by this thread alone first.
  const auto derives = static_cast<std::uint32_t>(norvane::kDerives.size());
  const std::size_t pairs = inputs.size() * derives;
  std::vector<Answer> expected(pairs);
  for (std::size_t k = 0; k < pairs; ++k) expected[k] = call(k % derives, inputs[k / derives]);

  // Each thread walks all pairs from its own starting point, so that at any
  // moment the threads expand different inputs.
  std::atomic<std::size_t> mismatches{0};
  std::atomic<std::size_t> calls{0};
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      const std::size_t start = pairs * t / threads;
      for (unsigned r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < pairs; ++i) {
          const std::size_t forward = (start + i) % pairs;
          const std::size_t k = r % 2 == 0 ? forward : pairs - 1 - forward;
          if (!(call(k % derives, inputs[k / derives]) == expected[k])) ++mismatches;
          ++calls;
        }
      }
    });
  }
  for (std::thread& th : pool) th.join();
  std::printf("%zu calls in %u threads on %zu inputs: %zu answers differed from one thread's\n",
              calls.load(), threads, inputs.size(), mismatches.load());
  return mismatches == 0 ? 0 : 1;
}
