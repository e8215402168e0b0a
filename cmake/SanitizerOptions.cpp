// Compiled into every program of a sanitized build (ORVEL_SANITIZE): the
// sanitizers' defaults, read before main. Settings in ASAN_OPTIONS,
// UBSAN_OPTIONS and LSAN_OPTIONS still take precedence.
extern "C" {

const char* __asan_default_options()
{
    // Every report fails the program; leaks are checked at exit.
    return "detect_leaks=1:check_initialization_order=1";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

const char* __lsan_default_options()
{
    return "suppressions=" ORVEL_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
}
