// Feeds every file of a folder to the fuzz target, so the fuzzer's checks run in every test suite
// and with any compiler. A failed check aborts.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: menu-corpus-replay FOLDER\n";
    return 2;
  }
  std::error_code error;
  std::filesystem::directory_iterator files(argv[1], error);
  std::size_t replayed = 0;
  for (; !error && files != std::filesystem::directory_iterator(); files.increment(error)) {
    std::ifstream file(files->path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  if (error || replayed == 0) {
    std::cerr << "menu-corpus-replay: no inputs in " << argv[1] << ": " << error.message() << '\n';
    return 1;
  }
  std::cout << "replayed " << replayed << " inputs from " << argv[1] << '\n';
  return 0;
}
