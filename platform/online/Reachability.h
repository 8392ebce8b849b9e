#pragma once
// Whether this machine can reach the internet, as far as its own network interfaces tell:
// reachable (as a local network) when any interface other than the loopback is up, running
// and has an address. It cannot tell a network with no way out from one with one; a
// service that cannot be reached then fails as any unreachable server does.

#include "platform/core/Engine.h"

namespace fl {

Reachability MachineReachability();

}  // namespace fl
