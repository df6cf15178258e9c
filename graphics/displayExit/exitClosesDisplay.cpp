// Linked, with -Wl,--wrap=exit, into the programs that open a display:
// every exit() they make, a fatal error's included, first finishes the GL
// work and closes the display, while nothing has been destroyed yet. An
// atexit handler could not promise that: the GL driver registers its own
// static objects lazily, on its first compile, so they are destroyed
// before any handler registered earlier runs.

#include "graphics/glutDisplay.h"

extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status) {
    closeDisplay();
    __real_exit(status);
}
