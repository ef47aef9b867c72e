// Preloaded into pnscan by the end-to-end tests: fchown answers as on a file system
// without owners, with the errno named by PNSCAN_TEST_FCHOWN_ERROR.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

extern "C" int fchown(int, uid_t, gid_t) {
  const char* name = getenv("PNSCAN_TEST_FCHOWN_ERROR");
  errno = name == nullptr               ? ENOSYS
          : strcmp(name, "EOPNOTSUPP") == 0 ? EOPNOTSUPP
          : strcmp(name, "EINVAL") == 0     ? EINVAL
                                            : ENOSYS;
  return -1;
}
