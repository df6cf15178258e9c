#pragma once
// What every fuzz target shares. The readers take paths, so the input is
// written to a scratch file first; standard output goes to a scratch file
// too, so a target can check that a refusal printed its reason; and the
// readers whose contract is to end the process on a bad file have their
// exit() brought back to the target.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Writes the input to this process's scratch folder under `name` (the
// extension some readers look at) and returns the path.
std::string writeInput(const std::uint8_t* data, std::size_t size, const char* name = "input");

// A path in the scratch folder, for files a target writes itself.
std::string scratchPath(const char* name);

// Empties the captured standard output; call before each reader.
void startOutputCapture();
// Bytes printed on standard output since startOutputCapture().
long capturedOutputBytes();

// Standard error of the readers that report there, captured from
// startErrorCapture() until endErrorCapture() puts it back and returns the
// bytes printed. Sanitizer reports and findings still reach the terminal.
void startErrorCapture();
long endErrorCapture();

// Reports a broken invariant and aborts, which libFuzzer records as a crash.
[[noreturn]] void finding(const char* what);
inline void require(bool condition, const char* what) {
    if (!condition) finding(what);
}

// Runs body(context). A call to exit() inside it returns here (through
// longjmp) instead of ending the process: the function returns false and
// sets status. The skipped frames' destructors do not run, so what they
// owned leaks: the leak check is paused around the body, and the files
// opened inside it are closed.
bool runTrappingExit(void (*body)(void*), void* context, int& status);

template <class F>
bool runTrappingExit(F& f, int& status) {
    return runTrappingExit([](void* c) { (*static_cast<F*>(c))(); }, &f, status);
}

// Where a reader prints the reason it refuses an input.
enum class ReasonStream { Output, Error };

// Runs a reader whose contract is to end the program on a bad input, with
// status 1 after printing why on `stream`: true when it loaded, false when
// it refused so; any other ending is a finding.
bool loadsOrRefusesCleanly(void (*body)(void*), void* context, ReasonStream stream);

template <class F>
bool loadsOrRefusesCleanly(F& f, ReasonStream stream = ReasonStream::Output) {
    return loadsOrRefusesCleanly([](void* c) { (*static_cast<F*>(c))(); }, &f, stream);
}

}  // namespace fuzz
