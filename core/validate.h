// Checks of internal invariants where data is made.
//
// KESTRIN_VALIDATE(text) takes the answer of an invariant checker: a text
// that is empty while every invariant holds and otherwise says what is
// broken first (CheckPathInvariants, for example). In builds with
// KESTRIN_VALIDATE_INVARIANTS (the dev and fuzz presets) a non-empty text is
// written to stderr with the place of the check and the program stops
// (abort): a broken invariant is a bug, never bad input, so nothing raises.
// In other builds (release) the checker is not run; its expression is still
// compiled, so a check cannot rot.
#pragma once

#include <string_view>

[[noreturn]] void StopOnBrokenInvariant(std::string_view text, const char* file, int line);

inline void ValidateInvariant(std::string_view text, const char* file, int line) {
    if (!text.empty()) StopOnBrokenInvariant(text, file, line);
}

#if KESTRIN_VALIDATE_INVARIANTS
#define KESTRIN_VALIDATE(text) ValidateInvariant((text), __FILE__, __LINE__)
#else
#define KESTRIN_VALIDATE(text) static_cast<void>(sizeof(ValidateInvariant((text), __FILE__, __LINE__), 0))
#endif
