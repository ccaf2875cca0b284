// The IPv4 addresses of this machine's network interfaces, which the liveness probe may
// go to besides loopback (health_probe_rules.h decides).
#ifndef ZANDREL_SERVICE_RUNTIME_PROBE_INTERFACE_ADDRESSES_H_
#define ZANDREL_SERVICE_RUNTIME_PROBE_INTERFACE_ADDRESSES_H_

#include <cstdint>
#include <vector>

// Replaces |addresses| with the unicast IPv4 addresses of every interface, up or down, in
// host byte order. False (with the Windows error as the last error) when they cannot be
// read; |addresses| is then empty.
bool ReadInterfaceAddresses(std::vector<uint32_t>* addresses);

#endif  // ZANDREL_SERVICE_RUNTIME_PROBE_INTERFACE_ADDRESSES_H_
