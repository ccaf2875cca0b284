#include "service/runtime/probe/interface_addresses.h"

// Winsock first: the IP helper's types need its declarations.
// clang-format off
#include <winsock2.h>
#include <iphlpapi.h>
#include <windows.h>
// clang-format on

namespace {

// The size Windows documents as enough for most machines; a larger need is asked for.
constexpr ULONG kFirstSize = 15000;
// Interfaces may come between the size query and the read; give up after a few rounds.
constexpr int kAttempts = 4;

void CollectAddresses(const IP_ADAPTER_ADDRESSES* adapter, std::vector<uint32_t>* addresses) {
  for (; adapter != nullptr; adapter = adapter->Next) {
    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
         unicast != nullptr; unicast = unicast->Next) {
      const SOCKADDR* address = unicast->Address.lpSockaddr;
      if (address == nullptr || address->sa_family != AF_INET) continue;
      addresses->push_back(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
    }
  }
}

}  // namespace

bool ReadInterfaceAddresses(std::vector<uint32_t>* addresses) {
  addresses->clear();
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = kFirstSize;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < kAttempts && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    // ULONGLONG keeps the records' alignment.
    std::vector<ULONGLONG> buffer(size / sizeof(ULONGLONG) + 1);
    size = static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG));
    IP_ADAPTER_ADDRESSES* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    result = GetAdaptersAddresses(AF_INET, flags, nullptr, first, &size);
    if (result == ERROR_SUCCESS) CollectAddresses(first, addresses);
  }
  // No interface at all is an answer, not a failure.
  if (result == ERROR_NO_DATA) return true;
  if (result == ERROR_SUCCESS) return true;
  SetLastError(result);
  return false;
}
