// What rotation asks of the system that a test must be able to steer: the local wall
// clock that rotation by time judges by, and the registry write of the ring's value. The
// wrapper links log_rotation_seams_windows.cpp; a test program that links its own
// definitions of both instead steers them (tests/service_capture/log_rotation_test_seams.cpp).
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_SEAMS_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_SEAMS_H_

#include <windows.h>

#include "service/runtime/capture/local_clock.h"
#include "service/runtime/capture/log_rotation_rules.h"

// The local time now.
LocalClockTime LogRotationClock();

// Stores |slot| as CurrentOverwriteLog under the service's key. False with the system's
// error code as the last error (ERROR_ACCESS_DENIED when the key may not be written).
bool StoreRingValue(const char* serviceName, DWORD slot);

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_LOG_ROTATION_SEAMS_H_
