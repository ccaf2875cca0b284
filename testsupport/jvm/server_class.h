// The two main classes of the test runtime. com/quorbel/kvd/ZandrelServer records its
// arguments and starts the test server on threads of its own, or misbehaves as the
// "zandrel.test.*" properties ask; com/quorbel/kvd/OtherMain prints its arguments and
// returns. The threads they leave running are the VM's non-daemon threads.
#ifndef ZANDREL_TESTSUPPORT_JVM_SERVER_CLASS_H_
#define ZANDREL_TESTSUPPORT_JVM_SERVER_CLASS_H_

#include "testsupport/jvm/object_heap.h"

// main(String[]) of each class.
jvalue ServerMain(Object* self, const jvalue* args);
jvalue OtherMain(Object* self, const jvalue* args);

// Blocks until every thread a main left running has ended (DestroyJavaVM).
void WaitForJavaThreads();

#endif  // ZANDREL_TESTSUPPORT_JVM_SERVER_CLASS_H_
