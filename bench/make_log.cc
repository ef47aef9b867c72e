// Writes a benchmark log: make_log PATH SIZE_BYTES [--no-start-time]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log_generator.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--no-start-time") != 0)) {
    std::fprintf(stderr, "usage: %s PATH SIZE_BYTES [--no-start-time]\n", argv[0]);
    return 2;
  }
  const pnscan::bench::LogShape shape{.withStartTime = argc == 3};
  pnscan::bench::LogGenerator generator(shape);
  const unsigned long long size = std::strtoull(argv[2], nullptr, 10);

  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  // Written in chunks of a few megabytes, so the generator stays small in memory.
  constexpr std::size_t kChunk = std::size_t{4} << 20;
  std::string chunk;
  unsigned long long written = 0;
  while (written < size) {
    chunk.clear();
    while (chunk.size() < kChunk && written + chunk.size() < size) generator.appendLine(chunk);
    if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
      std::perror(argv[1]);
      return 1;
    }
    written += chunk.size();
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
