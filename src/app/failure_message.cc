#include "app/failure_message.h"

#include <cassert>
#include <new>

namespace pnscan::app {

std::string describeFailure(const std::exception_ptr& failure) {
  assert(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace pnscan::app
