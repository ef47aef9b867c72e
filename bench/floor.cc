// The floor of a scan: what reading the log's bytes costs and nothing else.
//   pnscan_bench_floor LOG THREADS
// preads LOG in 1 MiB blocks on THREADS threads (block i on thread i mod THREADS)
// and counts its CR bytes, which it prints. bench/run_bench.py holds pnscan's time
// against this one at the same number of threads.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

std::uint64_t countCarriageReturnsPlain(const char* data, std::size_t size) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < size; ++i) count += data[i] == '\r';
  return count;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) std::uint64_t countCarriageReturnsAvx2(const char* data,
                                                                       std::size_t size) {
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  std::uint64_t count = 0;
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const auto equal = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, carriageReturn)));
    count += static_cast<std::uint64_t>(__builtin_popcount(equal));
  }
  return count + countCarriageReturnsPlain(data + i, size - i);
}
#endif

std::uint64_t countCarriageReturns(const char* data, std::size_t size) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return countCarriageReturnsAvx2(data, size);
#endif
  return countCarriageReturnsPlain(data, size);
}

// The block starts on a page boundary: on some processors the kernel copies file
// pages into a buffer a few bytes past a page start (where a plain allocation of
// this size begins) at a third of the speed, and the floor would be no floor.
struct PageAlignedBlock {
  static constexpr std::align_val_t kAlignment{4096};
  char* data = static_cast<char*>(::operator new(kBlockSize, kAlignment));
  ~PageAlignedBlock() { ::operator delete(data, kAlignment); }
};

std::uint64_t countBlocks(int descriptor, unsigned thread, unsigned threads) {
  const PageAlignedBlock block;
  std::uint64_t count = 0;
  for (std::uint64_t index = thread;; index += threads) {
    const ssize_t got = pread(descriptor, block.data, kBlockSize,
                              static_cast<off_t>(index * kBlockSize));
    if (got <= 0) return count;
    count += countCarriageReturns(block.data, static_cast<std::size_t>(got));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LOG THREADS\n", argv[0]);
    return 2;
  }
  const int descriptor = open(argv[1], O_RDONLY);
  if (descriptor < 0) {
    std::perror(argv[1]);
    return 1;
  }
  const unsigned threads = static_cast<unsigned>(std::max(1, std::atoi(argv[2])));
  std::vector<std::uint64_t> counts(threads);
  std::vector<std::thread> workers;
  for (unsigned thread = 1; thread < threads; ++thread) {
    workers.emplace_back([&, thread] { counts[thread] = countBlocks(descriptor, thread, threads); });
  }
  counts[0] = countBlocks(descriptor, 0, threads);
  std::uint64_t total = 0;
  for (unsigned thread = 0; thread < threads; ++thread) {
    if (thread > 0) workers[thread - 1].join();
    total += counts[thread];
  }
  std::printf("%llu\n", static_cast<unsigned long long>(total));
  return 0;
}
