#include "os/thread_reservations.h"

#include <malloc.h>
#include <pthread.h>

namespace pnscan::os {

void keepThreadReservationsSmall() {
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) == 0) {
    if (pthread_attr_setstacksize(&attributes, kThreadStackBytes) == 0) {
      pthread_setattr_default_np(&attributes);
    }
    pthread_attr_destroy(&attributes);
  }
  // Every thread allocates from the one arena: the scan's threads allocate a
  // buffer each, once per chunk, so they hardly ever wait for one another there.
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace pnscan::os
