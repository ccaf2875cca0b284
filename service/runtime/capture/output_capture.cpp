#include "service/runtime/capture/output_capture.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "rules/output_capture_rules.h"
#include "rules/scoped_handle.h"
#include "rules/setting_rules.h"
#include "service/common/event_reporting.h"
#include "service/common/event_reports.h"
#include "service/common/registry_settings.h"
#include "service/runtime/capture/log_compression.h"
#include "service/runtime/capture/log_rotation.h"
#include "service/runtime/capture/wrapper_line_queue.h"

namespace {

// The stop waits this long in all for the copy threads.
constexpr DWORD kStopWaitMs = kCaptureStopWaitMs;
// How often the stop looks whether a pipe has been emptied.
constexpr DWORD kDrainPollMs = 2;
// A copy thread without a pipe looks this often for the stop.
constexpr DWORD kIdlePollMs = 100;
// A read that fails is not retried at once, so that a broken pipe cannot spin a thread.
constexpr DWORD kFailedReadPauseMs = 100;

// What is read for one append: whole chunks, the last one maybe shorter.
struct Batch {
  char data[kCaptureBatchSize];
  size_t bytes = 0;
};

struct LogSize {
  bool remembered = false;
  uint64_t bytes = 0;
};

// A batch with its stamps: room for twice the batch, so that one append takes a whole
// batch of lines that are 30 bytes long on average, or longer.
struct StampedBatch {
  char data[2 * kCaptureBatchSize];
};

// Reports a chunk that could not reach the log of one stream.
using ReportLogFailed = void (*)(EventSink& sink, const char* service, const char* logPath);

// One pipe with its copy thread and log.
struct CapturePipe {
  CapturePipe(CaptureStream stream, ReportLogFailed reportLogFailed, OutputCapture::Pipes* shared)
      : stream(stream), reportLogFailed(reportLogFailed), shared(shared) {}

  const CaptureStream stream;
  const ReportLogFailed reportLogFailed;
  OutputCapture::Pipes* const shared;
  char logPath[kNameBufferSize] = "";
  bool logPathFits = false;
  ScopedHandle writeEnd;     // inheritable, for the launchers
  ScopedHandle keptReadEnd;  // the copy thread's, not inheritable
  ScopedHandle thread;
  // Set by the stop once its wake-up blank is in the pipe.
  std::atomic<bool> wakeUpWritten{false};
  // The copy thread's own.
  Batch batch{};
  LogLastWrite lastWrite;
  StampedBatch stamped{};
  LogSize size;
  LineStampState stamps;
  // The log ends inside a line, so a wrapper line needs a line end before it.
  bool logEndsInsideLine = false;
  WrapperLineQueue lines;
};

}  // namespace

struct OutputCapture::Pipes {
  explicit Pipes(LocalClock clock) : clock(clock) {}
  // Written by Start before the threads start; read-only while they run.
  ServiceContext context;
  const LocalClock clock;
  bool timestamps = false;
  bool wrapperLines = false;
  // "LogCombined": the launcher's standard error is the output pipe too, so both streams
  // reach the out log in the order they were written; the error log gets nothing.
  bool combined = false;
  // Set by Stop; the copy threads end once their pipe holds nothing more.
  std::atomic<bool> stopFlag{false};
  CapturePipe output{CaptureStream::kOutput, ReportOutLogFailed, this};
  CapturePipe error{CaptureStream::kError, ReportErrLogFailed, this};
  LogRotation rotation;
  // Compresses rotated logs when "LogCompressRotated" is on; the copy threads queue them.
  LogCompressor compressor;
  bool started = false;
  // Threads that Stop left copying past its time: they keep their pipes until they end.
  bool threadsLeftRunning = false;
};

namespace {

DWORD ElapsedSince(DWORD startTicks) { return GetTickCount() - startTicks; }

// Every chunk that cannot reach the log is reported, so none is lost unseen.
void ReportLostChunk(const CapturePipe& pipe) {
  pipe.reportLogFailed(*pipe.shared->context.events, pipe.shared->context.serviceName,
                       pipe.logPath);
}

// "LogFileSize", read now.
uint32_t LogFileSize(const CapturePipe& pipe) {
  return ReadServiceValue<ServiceValueId::kLogFileSize>(pipe.shared->context.serviceName);
}

bool WriteAll(HANDLE file, const char* data, DWORD length) {
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, length, &written, nullptr) || written == 0) return false;
    data += written;
    length -= written;
  }
  return true;
}

HANDLE OpenLogForAppending(const char* logPath) {
  return CreateFileA(logPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Opens the log for an append. The directories are created when the open finds them
// missing (the common case costs no look at them). INVALID_HANDLE_VALUE when the log
// cannot be opened; the chunk at hand was then reported lost.
HANDLE OpenLog(CapturePipe& pipe) {
  if (!pipe.logPathFits) {
    ReportLostChunk(pipe);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE opened = OpenLogForAppending(pipe.logPath);
  if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
    // Reported there when they cannot be made.
    if (!CreateParentDirectories(*pipe.shared->context.events, pipe.logPath)) {
      return INVALID_HANDLE_VALUE;
    }
    opened = OpenLogForAppending(pipe.logPath);
  }
  if (opened == INVALID_HANDLE_VALUE) ReportLostChunk(pipe);
  return opened;
}

// Moves the file pointer to the end; false when it cannot.
bool SeekToEnd(HANDLE file, uint64_t* end) {
  LONG endHigh = 0;
  DWORD endLow = SetFilePointer(file, 0, &endHigh, FILE_END);
  if (endLow == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  *end = (static_cast<uint64_t>(static_cast<DWORD>(endHigh)) << 32) | endLow;
  return true;
}

void TruncateTo(HANDLE file, uint64_t end) {
  LONG high = static_cast<LONG>(end >> 32);
  SetFilePointer(file, static_cast<LONG>(end & 0xFFFFFFFFu), &high, FILE_BEGIN);
  SetEndOfFile(file);
}

// Appends as much of the |length| bytes of |data| as may go in before a rotation, with one
// open, write, flush and close of the log, so that other programs may read, move or delete
// the log between appends. Returns how many bytes were taken, written or reported lost:
// at least one chunk, or all when less. A write that fails is taken out again, so the log
// never holds a torn piece; a batch that does not fit is then written chunk by chunk, so
// only a chunk that does not fit is lost.
size_t AppendToLog(CapturePipe& pipe, const char* data, size_t length, LogSize* size) {
  size_t oneChunk = length < kCaptureChunkSize ? length : kCaptureChunkSize;
  ScopedHandle file(OpenLog(pipe));
  if (!file.valid()) return oneChunk;
  uint64_t end = 0;
  if (!SeekToEnd(file.get(), &end)) {
    ReportLostChunk(pipe);
    return oneChunk;
  }
  size_t taken = oneChunk;
  if (length > oneChunk) {
    // "LogFileSize" is read only when the batch can pass the smallest limit it can give.
    uint32_t limit =
        LogMayNeedRotation(true, end + length) ? LogFileSize(pipe) : kSmallestLogFileSize;
    taken = BytesForOneAppend(end, length, limit);
  }
  while (!WriteAll(file.get(), data, static_cast<DWORD>(taken))) {
    TruncateTo(file.get(), end);
    if (taken == oneChunk) {
      ReportLostChunk(pipe);
      return oneChunk;
    }
    taken = oneChunk;
  }
  FlushFileBuffers(file.get());
  DWORD sizeHigh = 0;
  DWORD sizeLow = GetFileSize(file.get(), &sizeHigh);
  size->remembered = !(sizeLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR);
  size->bytes = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
  return taken;
}

// Hands the rotated file |slot| to the compressor, which ignores it unless it runs.
void QueueCompression(CapturePipe& pipe, DWORD slot) {
  char rotated[kNameBufferSize];
  if (FormatRotatedName(pipe.logPath, slot, rotated, sizeof rotated)) {
    pipe.shared->compressor.Enqueue(rotated);
  }
}

// "LogFileSize" is read anew whenever it can make a difference, so a change takes effect
// at the next chunk.
void RotateIfPastLimit(CapturePipe& pipe, LogSize* size) {
  if (LogMayNeedRotation(size->remembered, size->bytes) &&
      LogNeedsRotation(size->remembered, size->bytes, LogFileSize(pipe))) {
    DWORD slot = 0;
    if (pipe.shared->rotation.Rotate(pipe.logPath, &slot)) QueueCompression(pipe, slot);
    // The next rotation waits for the next append.
    size->remembered = false;
  }
}

// Writes |bytes| with as few appends as the size limit allows, rotating between them.
void WriteBatch(CapturePipe& pipe, const char* data, size_t bytes, LogSize* size) {
  DWORD slot = 0;
  if (pipe.logPathFits &&
      pipe.shared->rotation.RotateAtBoundary(pipe.logPath, &pipe.lastWrite, &slot)) {
    QueueCompression(pipe, slot);
  }
  for (size_t at = 0; at < bytes;) {
    at += AppendToLog(pipe, data + at, bytes - at, size);
    RotateIfPastLimit(pipe, size);
  }
}

// Writes the batch, with "LogTimestamps" a stamp of |readAt| before each line's first
// byte, through the stamped buffer as often as it takes.
void WriteCaptured(CapturePipe& pipe, const Batch& batch, const StampTime& readAt) {
  if (batch.bytes == 0) return;
  if (!pipe.shared->timestamps) {
    WriteBatch(pipe, batch.data, batch.bytes, &pipe.size);
  } else {
    char stamp[kLineStampSize];
    FormatLineStamp(readAt, stamp);
    for (size_t at = 0; at < batch.bytes;) {
      StampedCopy copy = StampLines(batch.data + at, batch.bytes - at, stamp, &pipe.stamps,
                                    pipe.stamped.data, sizeof pipe.stamped.data);
      WriteBatch(pipe, pipe.stamped.data, copy.produced, &pipe.size);
      at += copy.consumed;
    }
  }
  pipe.logEndsInsideLine = batch.data[batch.bytes - 1] != '\n';
}

// One wrapper line on a line of its own, through the same appends as the launcher's
// output: a line end first when the log ends inside a line, the stamp when they are on.
void AppendWrapperLine(CapturePipe& pipe, const char* text, size_t length) {
  char line[2 + kLineStampSize + kWrapperLineSize];
  size_t at = 0;
  if (pipe.logEndsInsideLine) {
    line[at++] = '\r';
    line[at++] = '\n';
  }
  if (pipe.shared->timestamps) {
    FormatLineStamp(pipe.shared->clock(), line + at);
    at += kLineStampSize;
  }
  memcpy(line + at, text, length);
  WriteBatch(pipe, line, at + length, &pipe.size);
  pipe.logEndsInsideLine = false;
  pipe.stamps.atLineStart = true;
}

bool PipeIsEmpty(CapturePipe& pipe) {
  DWORD available = 0;
  return !pipe.keptReadEnd.valid() ||
         !PeekNamedPipe(pipe.keptReadEnd.get(), nullptr, 0, nullptr, &available, nullptr) ||
         available == 0;
}

// Writes the wrapper lines that are due (WrapperLineQueue::TakeDue), or all of them
// |atEnd|. True when it wrote any.
bool WriteDueWrapperLines(CapturePipe& pipe, bool atEnd) {
  bool wroteAny = false;
  char text[kWrapperLineSize];
  size_t length = 0;
  while (pipe.lines.Waiting() && pipe.lines.TakeDue(PipeIsEmpty(pipe), atEnd, text, &length)) {
    AppendWrapperLine(pipe, text, length);
    pipe.lines.Written();
    wroteAny = true;
  }
  return wroteAny;
}

// The copy thread's last step: the lines still waiting are written, later ones refused.
void CloseWrapperLines(CapturePipe& pipe) {
  do {
    WriteDueWrapperLines(pipe, true);
  } while (!pipe.lines.Close());
}

// Whether the log at |path| ends inside a line: its last byte is no line end.
bool LogEndsInsideLine(const char* path) {
  ScopedHandle file(CreateFileA(path, GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart == 0) return false;
  if (SetFilePointer(file.get(), -1, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    return false;
  }
  char last = '\n';
  DWORD read = 0;
  return ReadFile(file.get(), &last, 1, &read, nullptr) && read == 1 && last != '\n';
}

// Reads on into the batch while a full first read left more in the pipe; never waits for
// data to come.
void GatherBatch(CapturePipe& pipe, Batch* batch) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe.keptReadEnd.get(), nullptr, 0, nullptr, &available, nullptr)) return;
    // The flag is looked at after the look into the pipe: a wake-up byte seen there was
    // written after the flag was set.
    size_t wanted = NextBatchRead(batch->bytes, available, pipe.shared->stopFlag.load());
    DWORD length = 0;
    if (wanted == 0 || !ReadFile(pipe.keptReadEnd.get(), batch->data + batch->bytes,
                                 static_cast<DWORD>(wanted), &length, nullptr)) {
      return;
    }
    if (length == 0) return;
    batch->bytes += length;
  }
}

// After a lone blank was read during the stop: true when it was the stop's wake-up byte,
// false when it was the launcher's own. The stop writes its byte only into an emptied
// pipe, after the launchers have ended; so once that byte is in and the pipe is empty
// again, this read took it, while anything left behind the blank shows it was output.
bool IsWakeUpByte(CapturePipe& pipe) {
  DWORD started = GetTickCount();
  while (ElapsedSince(started) < kStopWaitMs) {
    bool written = pipe.wakeUpWritten.load();
    DWORD available = 0;
    if (!PeekNamedPipe(pipe.keptReadEnd.get(), nullptr, 0, nullptr, &available, nullptr)) {
      return true;
    }
    if (available > 0) return false;
    if (written) return true;
    Sleep(1);
  }
  return false;
}

// Copies the pipe into the log until the stop has been asked for and the pipe holds
// nothing more.
void CopyPipeToLog(CapturePipe& pipe) {
  Batch& batch = pipe.batch;
  for (;;) {
    // A wrapper line that waits is written before the next read, once it is due; only a
    // read with none waiting may block, and a writer of one then cancels it.
    bool maySleep = pipe.lines.EnterRead();
    if (!maySleep && WriteDueWrapperLines(pipe, false)) continue;
    if (!pipe.keptReadEnd.valid()) {
      pipe.lines.LeaveRead();
      if (pipe.shared->stopFlag.load()) return;
      Sleep(maySleep ? kIdlePollMs : 1);
      continue;
    }
    DWORD length = 0;
    BOOL read = ReadFile(pipe.keptReadEnd.get(), batch.data, kCaptureChunkSize, &length, nullptr);
    DWORD readError = read ? NO_ERROR : GetLastError();
    pipe.lines.LeaveRead();
    // A writer of a wrapper line woke the read.
    if (readError == ERROR_OPERATION_ABORTED) continue;
    StampTime readAt;
    if (pipe.shared->timestamps && read && length > 0) readAt = pipe.shared->clock();
    bool stopping = pipe.shared->stopFlag.load();
    ChunkAction action = ClassifyChunk(read != FALSE, length, batch.data, stopping);
    if (action == ChunkAction::kMaybeWakeUp && IsWakeUpByte(pipe)) return;
    if (action == ChunkAction::kNothing) {
      // A failed read at the stop means the pipe is gone; an empty one (a zero-length
      // write) may still have output behind it.
      if (!read && stopping) return;
      if (!read) Sleep(kFailedReadPauseMs);
      RotateIfPastLimit(pipe, &pipe.size);
      continue;
    }
    batch.bytes = length;
    // What the gathering adds was in the pipe already: its lines count as read with the
    // first read's.
    GatherBatch(pipe, &batch);
    WriteCaptured(pipe, batch, readAt);
  }
}

// One instance per pipe; |parameter| is its CapturePipe.
DWORD WINAPI PipeCopyThread(LPVOID parameter) {
  CapturePipe& pipe = *static_cast<CapturePipe*>(parameter);
  CopyPipeToLog(pipe);
  CloseWrapperLines(pipe);
  // The stop awaits only the standard-error thread, so that one outlives the other.
  const CapturePipe& output = pipe.shared->output;
  if (pipe.stream == CaptureStream::kError && output.thread.valid()) {
    WaitForSingleObject(output.thread.get(), INFINITE);
  }
  return 0;
}

void CreateCapturePipe(CapturePipe& pipe) {
  pipe.writeEnd.Close();
  pipe.keptReadEnd.Close();
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  ScopedHandle readEnd;
  ScopedHandle writeEnd;
  if (!CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherit, kCapturePipeSize)) {
    ReportSystemError(*pipe.shared->context.events, "SetStdHandle", GetLastError());
    return;
  }
  // Only the write end may reach the launcher: an inherited read end would keep the pipe
  // open behind the wrapper's back and let a child steal its output. The inheritable read
  // end closes here.
  if (!DuplicateHandle(GetCurrentProcess(), readEnd.get(), GetCurrentProcess(),
                       pipe.keptReadEnd.Receive(), 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return;
  }
  pipe.writeEnd = std::move(writeEnd);
}

void StartCopyThread(CapturePipe& pipe) {
  pipe.lines.Open();
  pipe.thread.Reset(CreateThread(nullptr, 0, PipeCopyThread, &pipe, 0, nullptr));
  if (pipe.thread.valid()) return;
  pipe.lines.Close(true);
  ReportCopyThreadFailed(*pipe.shared->context.events, DecimalText(GetLastError()).text);
}

// True once the copy thread has taken everything out of the pipe; false when nobody
// drains it or the stop's time is spent.
bool WaitUntilDrained(CapturePipe& pipe, DWORD stopStarted) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe.keptReadEnd.get(), nullptr, 0, nullptr, &available, nullptr)) {
      return false;
    }
    if (available == 0) return true;
    if (!pipe.thread.valid() || WaitForSingleObject(pipe.thread.get(), 0) != WAIT_TIMEOUT) {
      return false;
    }
    if (ElapsedSince(stopStarted) >= kStopWaitMs) return false;
    Sleep(kDrainPollMs);
  }
}

// Writes the blank that wakes a copy thread blocked in its read. It goes only into an
// emptied pipe, where it arrives alone and cannot be glued to the launcher's output; and
// into a pipe that does not drain it would block the stop, so that one gets none.
void WakeCopyThread(CapturePipe& pipe, DWORD stopStarted) {
  if (!pipe.writeEnd.valid() || !pipe.keptReadEnd.valid()) return;
  if (!WaitUntilDrained(pipe, stopStarted)) return;
  DWORD written = 0;
  if (WriteFile(pipe.writeEnd.get(), " ", 1, &written, nullptr) && written == 1) {
    pipe.wakeUpWritten.store(true);
  }
}

// WAIT_OBJECT_0 when the copy threads have ended within the stop's time (or never ran),
// WAIT_TIMEOUT when that time ran out.
DWORD AwaitCopyThreads(const OutputCapture::Pipes& pipes, DWORD stopStarted) {
  const ScopedHandle& last = pipes.error.thread.valid() ? pipes.error.thread : pipes.output.thread;
  if (!last.valid()) return WAIT_OBJECT_0;
  DWORD elapsed = ElapsedSince(stopStarted);
  DWORD left = elapsed < kStopWaitMs ? kStopWaitMs - elapsed : 0;
  return WaitForSingleObject(last.get(), left);
}

// Waits for copy threads that an earlier stop left running, then lets their pipes go.
void AwaitThreadsLeftRunning(OutputCapture::Pipes* pipes) {
  if (!pipes->threadsLeftRunning) return;
  for (CapturePipe* pipe : {&pipes->output, &pipes->error}) {
    if (pipe->thread.valid()) WaitForSingleObject(pipe->thread.get(), INFINITE);
  }
  for (CapturePipe* pipe : {&pipes->output, &pipes->error}) {
    pipe->thread.Close();
    pipe->keptReadEnd.Close();
  }
  pipes->threadsLeftRunning = false;
}

// "LogDirectory", read at each service start: the directory it names, or "" for the logs
// directory beside bin (also when it is not absolute, which is reported).
std::string LogDirectoryOf(const ServiceContext& context) {
  std::vector<std::string> strings =
      ReadServiceStrings(context.serviceName, ServiceValueId::kLogDirectory);
  if (strings.empty() || strings[0].empty()) return "";
  if (IsAbsoluteDirectory(strings[0].c_str())) return strings[0];
  ReportServiceStringRefused(*context.events, context.serviceName, kLogDirectoryValue,
                             strings[0].c_str());
  return "";
}

// "LogCompressRotated", read at each service start.
void StartCompression(OutputCapture::Pipes& pipes) {
  if (ReadServiceStartValue<ServiceValueId::kLogCompressRotated>(pipes.context.serviceName) == 0) return;
  pipes.compressor.Start(pipes.context, pipes.output.logPathFits ? pipes.output.logPath : "",
                         pipes.error.logPathFits ? pipes.error.logPath : "", &pipes.rotation);
}

}  // namespace

bool GetLogRootDirectory(const ServiceContext& context, char* root, size_t size) {
  return LogRootFromModulePath(context.modulePath, root, size);
}

OutputCapture::OutputCapture(LocalClock clock) : pipes_(new Pipes(clock)) {}

OutputCapture::~OutputCapture() {
  if (pipes_->started) Stop();
  // A copy thread that even the stop could not end (another program still writes into its
  // pipe) keeps what it uses for as long as it runs: the process's end ends it. Waiting for
  // it here would keep the wrapper from ending after its last report.
  if (pipes_->threadsLeftRunning) pipes_.release();
}

void OutputCapture::Start(const ServiceContext& context) {
  Pipes& pipes = *pipes_;
  AwaitThreadsLeftRunning(&pipes);
  pipes.context = context;
  pipes.timestamps = ReadServiceStartValue<ServiceValueId::kLogTimestamps>(context.serviceName) != 0;
  pipes.wrapperLines = ReadServiceStartValue<ServiceValueId::kLogWrapperLines>(context.serviceName) != 0;
  pipes.combined = ReadServiceStartValue<ServiceValueId::kLogCombined>(context.serviceName) != 0;
  pipes.stopFlag.store(false);
  pipes.started = true;
  char root[kNameBufferSize];
  bool rootFits = GetLogRootDirectory(context, root, sizeof root);
  std::string directory = LogDirectoryOf(context);
  for (CapturePipe* pipe : {&pipes.output, &pipes.error}) {
    pipe->logPath[0] = '\0';
    // A log whose path would be cut could land anywhere: its chunks are reported lost.
    pipe->logPathFits =
        !directory.empty()
            ? FormatLogPathIn(directory.c_str(), context.launcherBaseName, pipe->stream,
                              pipe->logPath, sizeof pipe->logPath)
            : rootFits && FormatLogPath(root, context.launcherBaseName, pipe->stream,
                                        pipe->logPath, sizeof pipe->logPath);
    pipe->wakeUpWritten.store(false);
    pipe->lastWrite = {};
    pipe->size = LogSize();
    pipe->stamps = LineStampState();
    // The last run's stop command may have left its dots without a line end.
    pipe->logEndsInsideLine =
        pipes.wrapperLines && pipe->logPathFits && LogEndsInsideLine(pipe->logPath);
    pipe->thread.Close();
    CreateCapturePipe(*pipe);
  }
  pipes.rotation.Start(pipes.context, pipes.output.logPath, pipes.error.logPath);
  if (context.consoleMode) return;
  // A LogDirectory is made now, with the service's rights; the logs beside bin are made at
  // their first chunk, as they always were.
  if (!directory.empty() && pipes.output.logPathFits) {
    CreateParentDirectories(*context.events, pipes.output.logPath);
  }
  StartCompression(pipes);
  StartCopyThread(pipes.output);
  StartCopyThread(pipes.error);
}

bool OutputCapture::Stop() {
  Pipes& pipes = *pipes_;
  pipes.started = false;
  pipes.stopFlag.store(true);
  DWORD stopStarted = GetTickCount();
  WakeCopyThread(pipes.output, stopStarted);
  WakeCopyThread(pipes.error, stopStarted);
  DWORD awaited = AwaitCopyThreads(pipes, stopStarted);
  bool ended = awaited == WAIT_OBJECT_0;
  // Threads left copying may still rotate; the watch ends with them.
  if (ended) pipes.rotation.Stop();
  // What the copy threads rotated last is compressed within what is left of the time.
  DWORD elapsed = ElapsedSince(stopStarted);
  if (!pipes.compressor.Stop(elapsed < kStopWaitMs ? kStopWaitMs - elapsed : 0)) {
    awaited = WAIT_TIMEOUT;
  }
  for (CapturePipe* pipe : {&pipes.output, &pipes.error}) {
    pipe->writeEnd.Close();
    // A thread still copying keeps its read end, and its own handle, on which the other
    // may be waiting.
    if (!ended) continue;
    pipe->keptReadEnd.Close();
    pipe->thread.Close();
  }
  pipes.threadsLeftRunning = !ended;
  return awaited != WAIT_TIMEOUT;
}

void OutputCapture::WriteWrapperLine(const WrapperLine& line) {
  Pipes& pipes = *pipes_;
  if (!pipes.wrapperLines) return;
  char text[kWrapperLineSize];
  size_t length = FormatWrapperLine(line, text, sizeof text);
  uint64_t outNumber = pipes.output.lines.Post(text, length);
  uint64_t errNumber = pipes.combined ? 0 : pipes.error.lines.Post(text, length);
  DWORD started = GetTickCount();
  if (outNumber != 0) pipes.output.lines.Await(outNumber, pipes.output.thread.get(), started);
  if (errNumber != 0) pipes.error.lines.Await(errNumber, pipes.error.thread.get(), started);
}

HANDLE OutputCapture::OutputWriteHandle() const { return pipes_->output.writeEnd.get(); }

HANDLE OutputCapture::ErrorWriteHandle() const {
  return (pipes_->combined ? pipes_->output : pipes_->error).writeEnd.get();
}

const char* OutputCapture::OutLogPath() const { return pipes_->output.logPath; }

const char* OutputCapture::ErrLogPath() const { return pipes_->error.logPath; }
