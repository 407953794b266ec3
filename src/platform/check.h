#pragma once
// Contract checks. QUON_CHECK(condition) holds a module's consistency predicate (the *_valid
// functions) at the point where its contract must hold. Only a build configured with
// QUON_CHECKS (the sanitizer builds) compiles them in; a false condition then ends the process
// with one line naming it. Elsewhere the macro is nothing at all and the condition is never
// evaluated, so the release program's code stays exactly as without the checks.

#if defined(QUON_CHECKS)

#include <cstdio>
#include <cstdlib>

// abort, not the fatal exit: a sanitizer prints the stack of the check that failed.
[[noreturn]] inline void check_fail(const char *condition, const char *file, int line) {
    std::fprintf(stderr, "check failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

#define QUON_CHECK(condition)                                                                      \
    (__builtin_expect(!(condition), 0) ? check_fail(#condition, __FILE__, __LINE__) : (void)0)

#else

#define QUON_CHECK(condition) ((void)0)

#endif
