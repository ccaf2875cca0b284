// Publishes the run's status file (status_file.h) as <service>.status in the directory the
// logs go to (LogDirectory, else logs beside bin): every change
// writes the whole text to a file beside it and moves that over the old one, so a reader
// sees the old text or the new, never a part. Any thread may publish; a failed write is
// dropped (the next change writes again), for the file is a view, not state.
#ifndef ZANDREL_SERVICE_RUNTIME_STATUS_STATUS_FILE_WRITER_H_
#define ZANDREL_SERVICE_RUNTIME_STATUS_STATUS_FILE_WRITER_H_

#include <mutex>

#include "service/common/service_context.h"
#include "service/runtime/status/status_file.h"

class StatusFileWriter {
 public:
  explicit StatusFileWriter(const ServiceContext& context);
  StatusFileWriter(const StatusFileWriter&) = delete;
  StatusFileWriter& operator=(const StatusFileWriter&) = delete;

  void Line(const WrapperLine& line);
  void State(uint32_t state);

 private:
  void WriteLocked();

  const ServiceContext& context_;
  bool placed_ = false;
  char path_[260];  // where the file goes, fixed at the first change; "" when it does not fit
  std::mutex lock_;
  RunStatus status_;
};

// Unix seconds now.
int64_t UnixTimeNow();

#endif  // ZANDREL_SERVICE_RUNTIME_STATUS_STATUS_FILE_WRITER_H_
