// The configuration's read that the follow view makes without a System, made through
// the system pnscan runs on. It goes once the follow view is handed the run's System.
#include "config/scan_settings.h"
#include "os/system.h"

namespace pnscan::config {

ScanSettings readSettings(os::DataSlot& dataSlot) {
  os::RealSystem system;
  return readSettings(system, dataSlot);
}

}  // namespace pnscan::config
