// The wrapper lines handed to one copy thread of the output capture, and the waking of that
// thread from its blocking read of an empty pipe. Writers on any thread hand lines in and
// wait for them; the copy thread takes each when it is due and writes it itself, between
// two of its appends. Windows only (the waking cancels the thread's read).
#ifndef ZANDREL_SERVICE_RUNTIME_CAPTURE_WRAPPER_LINE_QUEUE_H_
#define ZANDREL_SERVICE_RUNTIME_CAPTURE_WRAPPER_LINE_QUEUE_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "service/runtime/capture/wrapper_line_timing.h"
#include "service/runtime/capture/wrapper_lines.h"

class WrapperLineQueue {
 public:
  // The copy thread is about to start: lines are taken from now on, numbered from 1.
  void Open();
  // The copy thread did not start, or is ending with every line written: later lines are
  // refused. False (and still open) while a line waits.
  bool Close(bool evenIfWaiting = false);

  // Hands in one line of |length| bytes (at most kWrapperLineSize); its number, 0 when it
  // is refused (no copy thread, or kQueueSize lines wait already: the line is dropped).
  uint64_t Post(const char* text, size_t length);
  // Waits until line |number| is written, the queue closed or the time since |started| ran
  // out; meanwhile wakes the copy thread |thread| from its read of an empty pipe.
  void Await(uint64_t number, HANDLE thread, DWORD started);

  // The copy thread, before its blocking read: true (and the read may be cancelled from
  // now on) when no line waits; false when one does.
  bool EnterRead();
  // After the read, cancelled or not: no cancel can reach the thread any more.
  void LeaveRead();

  // The copy thread: true when a line waits.
  bool Waiting();
  // The copy thread: the oldest line into |text| (kWrapperLineSize bytes) when it is due:
  // its pipe holds nothing more (|pipeEmpty|), it has waited kWrapperLineDrainMs, or |now|.
  // False when none is due.
  bool TakeDue(bool pipeEmpty, bool now, char* text, size_t* length);
  // The copy thread has written the line it took.
  void Written();

 private:
  static constexpr size_t kQueueSize = 8;

  std::mutex lock_;
  bool accepting_ = false;
  // The copy thread is in (or about to enter) its read, where only a cancel meets it.
  bool inRead_ = false;
  uint64_t posted_ = 0;
  uint64_t written_ = 0;
  char text_[kQueueSize][kWrapperLineSize] = {};
  size_t length_[kQueueSize] = {};
  DWORD postedAt_[kQueueSize] = {};
};

#endif  // ZANDREL_SERVICE_RUNTIME_CAPTURE_WRAPPER_LINE_QUEUE_H_
