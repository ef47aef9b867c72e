// Micro-benchmarks of the scan's inner loops on a generated log held in memory: the
// special-byte markers, the line reader (block-wise and the plain reference), the
// line rules, and the scan front to back and in chunks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "log_generator.h"
#include "scan/chunked_scan.h"
#include "scan/log_scan.h"
#include "scan/reference_scan.h"
#include "text/line_reader.h"
#include "text/reference_line_reader.h"

namespace {

using namespace pnscan::scan;
using namespace pnscan::text;

constexpr std::uint64_t kLogBytes = std::uint64_t{64} << 20;

const std::string& benchmarkLog() {
  static const std::string log = pnscan::bench::generateLog({.withStartTime = true}, kLogBytes);
  return log;
}

LineReader::ReadBytes memorySource(const std::string& bytes) {
  return [&bytes, offset = std::size_t{0}](std::span<char> buffer) mutable {
    const std::size_t count = std::min(buffer.size(), bytes.size() - offset);
    std::memcpy(buffer.data(), bytes.data() + offset, count);
    offset += count;
    return count;
  };
}

void setThroughput(benchmark::State& state, std::size_t bytes, std::size_t lines) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines));
}

// Args: the index of the marker among those this CPU runs.
void BM_SpecialByteMarker(benchmark::State& state) {
  const auto markers = availableSpecialByteMarkers();
  const auto index = static_cast<std::size_t>(state.range(0));
  if (index >= markers.size()) {
    state.SkipWithError("this CPU does not run that marker");
    return;
  }
  state.SetLabel(std::string(markers[index].name));
  const std::string_view block(benchmarkLog().data(), LineReader::kDefaultBufferSize);
  std::vector<std::uint64_t> words(maskWordsFor(block.size()));
  for (auto _ : state) {
    markers[index].marker(block.data(), block.size(), words.data());
    benchmark::DoNotOptimize(words.data());
  }
  setThroughput(state, block.size(), 0);
}
BENCHMARK(BM_SpecialByteMarker)->DenseRange(0, 2);

// Args: the buffer size.
void BM_LineReader(benchmark::State& state) {
  const std::string& log = benchmarkLog();
  std::size_t lines = 0;
  for (auto _ : state) {
    LineReader reader(memorySource(log), static_cast<std::size_t>(state.range(0)));
    std::string_view line;
    lines = 0;
    while (!reader.atEnd()) {
      line = reader.readTextLine();
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  setThroughput(state, log.size(), lines);
}
BENCHMARK(BM_LineReader)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// Every line through forEachSievedLine, with a sieve that passes none: the reader's
// own share of a scan, the lines cut out, counted and put through the sieve.
void BM_ForEachSievedLine(benchmark::State& state) {
  const std::string& log = benchmarkLog();
  std::int64_t lines = 0;
  for (auto _ : state) {
    LineReader reader(memorySource(log));
    lines = 0;
    const auto take = [](std::string_view line) { benchmark::DoNotOptimize(line.data()); };
    if (!reader.atEnd()) {
      benchmark::DoNotOptimize(reader.forEachSievedLine(SieveTables{}, INT64_MAX, lines, take, take));
    }
  }
  setThroughput(state, log.size(), static_cast<std::size_t>(lines));
}
BENCHMARK(BM_ForEachSievedLine)->Unit(benchmark::kMillisecond);

void BM_ReferenceLineReader(benchmark::State& state) {
  const std::string_view log(benchmarkLog().data(), 8 << 20);
  std::size_t lines = 0;
  for (auto _ : state) {
    const std::vector<std::string> read = referenceTextLines(log);
    lines = read.size();
    benchmark::DoNotOptimize(read.data());
  }
  setThroughput(state, log.size(), lines);
}
BENCHMARK(BM_ReferenceLineReader)->Unit(benchmark::kMillisecond);

// Every line through the line rules as the reference scan applies them.
void BM_DispatchLine(benchmark::State& state) {
  const std::string& log = benchmarkLog();
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = log.find("\r\n", start);
    lines.push_back(std::string_view(log).substr(start, end - start));
    start = end + 2;
  }
  for (auto _ : state) {
    LineCounts statistics;
    for (std::string_view line : lines) dispatchLine(line, statistics);
    benchmark::DoNotOptimize(statistics);
  }
  setThroughput(state, log.size(), lines.size());
}
BENCHMARK(BM_DispatchLine)->Unit(benchmark::kMillisecond);

void BM_ScanFrontToBack(benchmark::State& state) {
  const std::string& log = benchmarkLog();
  std::int64_t lines = 0;
  for (auto _ : state) {
    RunStatistics statistics;
    scanLog(memoryLog(log, false), statistics, {1024, [](std::int64_t, std::int64_t) {}});
    lines = statistics.linesProcessed;
  }
  setThroughput(state, log.size(), static_cast<std::size_t>(lines));
}
BENCHMARK(BM_ScanFrontToBack)->Unit(benchmark::kMillisecond);

// Args: the threads.
void BM_ScanInChunks(benchmark::State& state) {
  const std::string& log = benchmarkLog();
  const LogSource source = memoryLog(log, true);
  const CountingProgress progress{1024, [](std::int64_t, std::int64_t) {}};
  std::int64_t lines = 0;
  for (auto _ : state) {
    RunStatistics statistics;
    ChunkMerge merge(statistics, progress);
    scanInChunks(source, merge, {.threads = static_cast<unsigned>(state.range(0))});
    merge.finishStartTime();
    lines = statistics.linesProcessed;
  }
  setThroughput(state, log.size(), static_cast<std::size_t>(lines));
}
BENCHMARK(BM_ScanInChunks)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
