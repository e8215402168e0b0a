// The target that compiles testing/TestHeaders.h into the shared
// precompiled header needs a source of its own; this one holds nothing.
