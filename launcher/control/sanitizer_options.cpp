// Sanitizer builds of the launcher: the Java VM handles SIGSEGV itself (null checks,
// safepoints) and keeps its memory until the process ends, so AddressSanitizer must leave
// both alone, without every caller having to say so.
extern "C" const char* __asan_default_options() { return "handle_segv=0:detect_leaks=0"; }
