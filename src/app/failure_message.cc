#include "app/failure_message.h"

#include <new>

namespace pnscan::app {

std::string describeFailure(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "out of memory";
  return error.what();
}

}  // namespace pnscan::app
