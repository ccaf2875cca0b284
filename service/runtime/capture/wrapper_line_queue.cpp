#include "service/runtime/capture/wrapper_line_queue.h"

#include <cstring>

void WrapperLineQueue::Open() {
  std::lock_guard<std::mutex> guard(lock_);
  accepting_ = true;
  posted_ = written_ = 0;
}

bool WrapperLineQueue::Close(bool evenIfWaiting) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!evenIfWaiting && written_ != posted_) return false;
  accepting_ = false;
  return true;
}

uint64_t WrapperLineQueue::Post(const char* text, size_t length) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!accepting_ || posted_ - written_ >= kQueueSize || length > kWrapperLineSize) return 0;
  size_t slot = posted_ % kQueueSize;
  memcpy(text_[slot], text, length);
  length_[slot] = length;
  postedAt_[slot] = GetTickCount();
  return ++posted_;
}

void WrapperLineQueue::Await(uint64_t number, HANDLE thread, DWORD started) {
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (written_ >= number || !accepting_) return;
      // Made under the lock while the thread is marked as reading, so the cancel can only
      // meet that read, never a write of the log. Before the read has begun it finds
      // nothing; the next round tries again.
      if (inRead_) CancelSynchronousIo(thread);
    }
    if (WrapperLineWaitOver(GetTickCount() - started)) return;
    Sleep(1);
  }
}

bool WrapperLineQueue::EnterRead() {
  std::lock_guard<std::mutex> guard(lock_);
  if (written_ != posted_) return false;
  inRead_ = true;
  return true;
}

void WrapperLineQueue::LeaveRead() {
  std::lock_guard<std::mutex> guard(lock_);
  inRead_ = false;
}

bool WrapperLineQueue::Waiting() {
  std::lock_guard<std::mutex> guard(lock_);
  return written_ != posted_;
}

bool WrapperLineQueue::TakeDue(bool pipeEmpty, bool now, char* text, size_t* length) {
  std::lock_guard<std::mutex> guard(lock_);
  if (written_ == posted_) return false;
  size_t slot = written_ % kQueueSize;
  if (!WrapperLineDue(pipeEmpty, now, GetTickCount() - postedAt_[slot])) return false;
  memcpy(text, text_[slot], length_[slot]);
  *length = length_[slot];
  return true;
}

void WrapperLineQueue::Written() {
  std::lock_guard<std::mutex> guard(lock_);
  ++written_;
}
