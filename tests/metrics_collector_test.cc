// The metrics files as a sysop's monitoring reads them: node_exporter's textfile
// collector (from Debian's prometheus-node-exporter, started here on a free loopback
// port with that collector alone) serves the files of two statistics directories side
// by side, each figure equal to its day's statistics file; and a reader that reads the
// file again and again while 200 batch runs replace it never sees a part of one.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "record/day_record.h"
#include "report/report_lines.h"
#include "support/batch_run.h"
#include "support/child_process.h"
#include "support/metrics_series.h"
#include "support/test_day.h"

extern char** environ;

namespace pnscan::testing {
namespace {

namespace fs = std::filesystem;

const TestDay kToday;
const std::string kNodeExporter = "/usr/bin/prometheus-node-exporter";

// A loopback port that no one listens on now.
int freeLoopbackPort() {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), length));
  EXPECT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
  ::close(listener);
  return ntohs(address.sin_port);
}

// The body of GET /metrics at the loopback `port`; empty when nothing answers there.
std::string scrape(int port) {
  const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string response;
  if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::write(connection, request.data(), request.size()) ==
        static_cast<ssize_t>(request.size())) {
      char buffer[65536];
      for (ssize_t got; (got = ::read(connection, buffer, sizeof buffer)) > 0;) {
        response.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  ::close(connection);
  const std::size_t body = response.find("\r\n\r\n");
  if (response.rfind("HTTP/1.0 200", 0) != 0 && response.rfind("HTTP/1.1 200", 0) != 0) return "";
  return body == std::string::npos ? "" : response.substr(body + 4);
}

// node_exporter with the textfile collector alone on `folder`, on a free loopback
// port, stopped when the object goes.
class NodeExporter {
 public:
  NodeExporter(const fs::path& folder, const fs::path& log) : port_(freeLoopbackPort()) {
    std::vector<std::string> arguments = {kNodeExporter,
                                          "--web.listen-address=127.0.0.1:" + std::to_string(port_),
                                          "--collector.disable-defaults", "--collector.textfile",
                                          "--collector.textfile.directory=" + folder.string()};
    std::vector<std::string> environment = childEnvironment("dumb", {}, {}, kMachineClock);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned =
        posix_spawn(&pid_, kNodeExporter.c_str(), &actions, nullptr, execPointers(arguments).data(),
                    execPointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) pid_ = -1;
  }
  ~NodeExporter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  NodeExporter(const NodeExporter&) = delete;
  NodeExporter& operator=(const NodeExporter&) = delete;

  // What /metrics serves once it answers; empty when it has not within a minute (or
  // node_exporter has ended).
  std::string metrics() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      if (std::string body = scrape(port_); !body.empty()) return body;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
  }

 private:
  int port_;
  pid_t pid_ = -1;
};

// The value of the series `name` that has no labels; "none" when there is none.
std::string valueOf(const std::string& text, const std::string& name) {
  const std::string series = "\n" + name + " ";
  const std::size_t at = ("\n" + text).find(series);
  if (at == std::string::npos) return "none";
  const std::size_t start = at + series.size() - 1;
  return text.substr(start, text.find('\n', start) - start);
}

// A statistics directory whose batch runs leave their metrics in `file`.
struct StatisticsDirectory {
  StatisticsDirectory(const std::string& fixture, const fs::path& metricsFile)
      : path(fs::canonical(scratch.path())), file(metricsFile) {
    fs::copy_file(kFixtures / fixture / "pn.log", path / "pn.log");
    writeConfiguration(path, "pn.log");
  }
  RunResult batchRun() const {
    return runPnscan(path, {.arguments = {"B"},
                            .environment = {{"PNSCAN_METRICS", file.string()}},
                            .clock = kToday.clock()});
  }
  ScratchDirectory scratch;
  fs::path path;
  fs::path file;
};

TEST(MetricsCollector, NodeExporterServesBothDirectoriesFiguresAsTheirFilesHoldThem) {
  if (!fs::exists(kNodeExporter)) {
    GTEST_SKIP() << "node_exporter is not installed (make test installs it)";
  }
  ScratchDirectory collector;
  const fs::path folder = collector / "textfile";
  fs::create_directory(folder);
  const StatisticsDirectory first("every_kind", folder / "first.prom");
  const StatisticsDirectory second("mixed_line_ends", folder / "second.prom");
  ASSERT_EQ(0, first.batchRun().exitStatus);
  ASSERT_EQ(0, second.batchRun().exitStatus);

  const NodeExporter exporter(folder, collector / "node_exporter.log");
  const std::string served = exporter.metrics();

  ASSERT_NE("", served) << contentOf(collector / "node_exporter.log").value_or("");
  EXPECT_EQ("0", valueOf(served, "node_textfile_scrape_error")) << served;
  for (const StatisticsDirectory* directory : {&first, &second}) {
    SCOPED_TRACE(directory->path.string());
    const std::string scn = readFileBytes(directory->path / kToday.fileName(".scn"));
    const record::DayRecord day = record::readDayRecord(kToday.fileName(".scn"), scn, {});
    for (std::size_t i = 0; i < report::kFigureCount; ++i) {
      const std::string name = "pnscan_day_" + std::string(report::kFigures[i].name);
      const std::optional<std::string> value = seriesValue(served, name, directory->path);
      ASSERT_TRUE(value) << name << "\n" << served;
      // node_exporter writes a number in its own form (1.677722e+07).
      EXPECT_EQ(std::stod(day.figures[i].decimal), std::stod(*value)) << name;
    }
    const std::optional<std::string> start =
        seriesValue(served, "pnscan_day_timestamp_seconds", directory->path);
    ASSERT_TRUE(start);
    EXPECT_EQ(static_cast<double>(localSeconds(kToday, 0)), std::stod(*start));
    EXPECT_EQ("1", seriesValue(served, "pnscan_last_run_success", directory->path));
  }
}

// Whether `text` is one whole file of a batch run's metrics: every series there, the
// last one ended by its line feed.
bool isWhole(const std::string& text, const fs::path& directory) {
  const std::string last =
      "pnscan_last_success_timestamp_seconds{directory=\"" + directory.string() + "\"} ";
  const std::size_t at = text.rfind(last);
  if (at == std::string::npos || !text.ends_with("\n")) return false;
  if (text.find('\n', at) != text.size() - 1) return false;
  for (const report::FigureRow& figure : report::kFigures) {
    if (!seriesValue(text, "pnscan_day_" + std::string(figure.name), directory)) return false;
  }
  return true;
}

TEST(MetricsCollector, AReaderInALoopNeverSeesAPartOfTheFile) {
  ScratchDirectory collector;
  const StatisticsDirectory directory("every_kind", collector / "pnscan.prom");
  ASSERT_EQ(0, directory.batchRun().exitStatus);
  std::atomic<bool> running = true;
  std::atomic<int> reads = 0, parts = 0;
  std::string part;
  std::thread reader([&] {
    while (running) {
      std::ifstream in(directory.file, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      if (!isWhole(text.str(), directory.path)) {
        if (parts++ == 0) part = text.str();
      }
      ++reads;
    }
  });
  int failed = 0;
  for (int run = 0; run < 200; ++run) failed += directory.batchRun().exitStatus != 0;
  running = false;
  reader.join();

  EXPECT_EQ(0, failed);
  EXPECT_LT(0, reads.load());
  EXPECT_EQ(0, parts.load()) << "of " << reads << " reads; the first:\n" << part;
  EXPECT_TRUE(isWhole(readFileBytes(directory.file), directory.path));
  EXPECT_EQ(std::set<std::string>{"pnscan.prom"}, entriesOf(collector.path()));
}

}  // namespace
}  // namespace pnscan::testing
