// Under LeakSanitizer: what libXm, libXt and libX11 keep for the whole
// process (caches, resource databases) is theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libXm.so\n"
           "leak:libXt.so\n"
           "leak:libX11.so\n"
           "leak:libXft.so\n"
           "leak:libfontconfig.so\n";
}
