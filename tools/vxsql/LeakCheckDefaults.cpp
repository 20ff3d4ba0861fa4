// LeakSanitizer defaults for sanitizer builds of vxsql, which loads the
// Firebird embedded engine: the engine's plugins keep thread-local data and
// are unloaded at exit, and scanning a freed library's thread-local block at
// the final leak check crashes the checker. Thread-local storage is
// therefore not scanned; this can only add reports, never hide one. The list
// of suppressions used is not printed, so that standard error carries only
// the program's own messages.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options() {
    return "use_tls=0:print_suppressions=0";
}
#endif
