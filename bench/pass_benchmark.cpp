// One pass of the menu per choice, in-process on string streams.
#include <benchmark/benchmark.h>

#include <array>
#include <sstream>
#include <string>

#include "menu.hpp"

namespace {

// A pass per choice, then the input ends at the next number prompt.
constexpr std::array<const char*, 8> pass_inputs = {
    "-2147483648 9",  // an invalid choice
    "-2147483648 1",    "-2147483648 2", "2147483647 3", "-2147483648 4",
    "-2147483648 5 10", "12 6",          "12 7",
};

void one_pass(benchmark::State& state) {
  const std::string input = pass_inputs.at(static_cast<std::size_t>(state.range(0)));
  std::istringstream in;
  std::ostringstream out;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's idiom
    in.clear();
    in.str(input);
    out.str({});
    benchmark::DoNotOptimize(number_menu::run_menu(in, out));
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) == 0 ? "invalid choice"
                                     : "choice " + std::to_string(state.range(0)));
}
BENCHMARK(one_pass)->DenseRange(0, 7);

}  // namespace

BENCHMARK_MAIN();
