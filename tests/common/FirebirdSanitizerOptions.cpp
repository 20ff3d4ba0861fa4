// LeakSanitizer defaults for test programs that load Firebird.
//
// The Firebird client library and the embedded engine's plugins keep
// thread-local data and the engine unloads its plugins (dlclose) when it
// shuts down at exit. LeakSanitizer's record of such a library's dynamic
// TLS block outlives the unloading, and scanning it at the final leak check
// reads unmapped memory and ends the check with a crash ("Tracer caught
// signal 11"). Thread-local storage is therefore not scanned for
// references: this can only add reports (memory reachable from TLS alone
// would count as leaked), never hide a leak. Options given in LSAN_OPTIONS
// still apply on top of these.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}

// With thread-local storage unscanned, the per-thread error state that
// OpenSSL sets up when libssl is loaded (through libcurl and cpp-httplib,
// before main) looks leaked although OpenSSL still holds it. The stack ends
// inside libcrypto (it has no frame pointers), hence the library name. The
// same holds for GLib's per-thread data in the programs that load Qt.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcrypto.so\nleak:libglib-2.0.so\n";
}
