// The engine alone on the inputs of bench/scale: nvm_expand of
// #[derive(FromRef)] on a struct of N fields and on a struct under an
// attribute of N bytes (one string literal, or tokens), encoded as the host
// encodes them. Built and run by bench/scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/codec.hpp"
#include "norvane_macros.h"
#include "tools/lexer.hpp"

namespace {

std::vector<std::uint8_t> wire(const std::string& text) {
  norvane::tools::LexedSource src;
  if (!norvane::tools::lex(src, text)) return {};
  return norvane::bridge::encode(src.tokens, norvane::bridge::GroupSpans::Delimiters);
}

std::string fields(std::int64_t n) {
  std::string s = "pub struct Big {\n";
  for (std::int64_t i = 0; i < n; ++i) {
    s += "    f" + std::to_string(i) + ": T" + std::to_string(i) + ",\n";
  }
  return s + "}\n";
}

std::string attributed(std::int64_t bytes, bool literal) {
  std::string s;
  if (literal) {
    s = "#[doc = \"" + std::string(static_cast<std::size_t>(bytes), 'x') + "\"]\n";
  } else {
    const std::string unit = "alpha + (beta, [gamma]) ";
    s = "#[rustfmt::skip(";
    for (std::int64_t k = 0; k < bytes / static_cast<std::int64_t>(unit.size()); ++k) s += unit;
    s += ")]\n";
  }
  return s + "pub struct Attributed { a: u8, b: u16, c: u32, d: u64 }\n";
}

void expand(benchmark::State& state, const std::vector<std::uint8_t>& input) {
  for (auto _ : state) {
    nvm_buffer out{};
    benchmark::DoNotOptimize(nvm_expand(NVM_DERIVE_FROM_REF, input.data(), input.size(), &out));
    nvm_buffer_free(&out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Fields(benchmark::State& state) { expand(state, wire(fields(state.range(0)))); }
void LiteralAttribute(benchmark::State& state) {
  expand(state, wire(attributed(state.range(0), true)));
}
void TokenAttribute(benchmark::State& state) {
  expand(state, wire(attributed(state.range(0), false)));
}

BENCHMARK(Fields)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(LiteralAttribute)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(TokenAttribute)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
