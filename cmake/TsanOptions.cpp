// Compiled into every program of a ThreadSanitizer build (ORVEL_TSAN): its
// defaults, read before main. Settings in TSAN_OPTIONS still take precedence.
extern "C" {

const char* __tsan_default_options()
{
    // Every report fails the program (exit code 66 at its end); the run goes
    // on so that one run lists all of them.
    return "halt_on_error=0:exitcode=66:second_deadlock_stack=1:"
           "history_size=4:suppressions=" ORVEL_TSAN_SUPPRESSIONS ":print_suppressions=0";
}
}
