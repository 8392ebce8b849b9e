/*
 * Walks the system's interface list and stops at the first one that qualifies; a list that cannot
 * be had counts as None.
 */
#include "platform/online/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace fl {

Reachability MachineReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return Reachability::None;
  Reachability found = Reachability::None;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface may be listed without an address, and the family is read through this pointer.
    if (!i->ifa_addr) continue;
    const int family = i->ifa_addr->sa_family;
    const unsigned flags = i->ifa_flags;
    if ((family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
        !(flags & IFF_LOOPBACK)) {
      found = Reachability::LocalNetwork;
      break;
    }
  }
  freeifaddrs(list);
  return found;
}

}  // namespace fl
