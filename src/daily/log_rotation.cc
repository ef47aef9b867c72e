#include "daily/log_rotation.h"

#include "text/failure.h"

namespace pnscan::daily {

void rotateLog(const std::string& logPath, const platform::Clock&) {
  throw Failure("cannot rotate " + logPath + ": log rotation is not available in this build");
}

}  // namespace pnscan::daily
