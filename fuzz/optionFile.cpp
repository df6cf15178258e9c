// The option-file reader: options of every type, required and optional.
// It loads, leaving every string terminated inside its buffer and every
// number finite, or refuses with a message.

#include <cmath>
#include <cstring>

#include "io/optionFile.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    int count = 0, optionalInt = 0;
    float scale = 0.0f, optionalFloat = 0.0f;
    double stiffness = 0.0, optionalDouble = 0.0;
    bool flag = false;
    // Static storage starts zeroed and persists between calls, so a later input in the same
    // process finds the text the previous one left.
    static char name[kOptionStringSize], optionalName[kOptionStringSize];
    OptionFile file;
    // Registration passes addresses, so these variables must stay alive until the file has been
    // read.
    file.registerOption("count", &count);
    file.registerOption("scale", &scale);
    file.registerOption("stiffness", &stiffness);
    file.registerOption("name", name);
    file.registerOptionalOption("optionalInt", &optionalInt, 3);
    file.registerOptionalOption("optionalFloat", &optionalFloat, 1.5f);
    file.registerOptionalOption("optionalDouble", &optionalDouble, 2.5);
    file.registerOptionalOption("flag", &flag, false);
    file.registerOptionalOption("optionalName", optionalName, "__none");
    // Capture has to begin before the read, or the reason printed for a refusal would not be
    // counted below.
    fuzz::startOutputCapture();
    if (file.readOptionFile(path.c_str()) != 0) {
        fuzz::require(fuzz::capturedOutputBytes() > 0, "a refused option file printed no reason");
        return 0;
    }
    // memchr stops at the buffer's end, where strlen would run past an unterminated string.
    fuzz::require(std::memchr(name, '\0', sizeof name) && std::memchr(optionalName, '\0', sizeof optionalName),
                  "a string option is not terminated inside its buffer");
    // Only the floating-point options are tested, as an int or bool cannot hold NaN or infinity.
    fuzz::require(std::isfinite(scale) && std::isfinite(stiffness) && std::isfinite(optionalFloat) &&
                      std::isfinite(optionalDouble),
                  "an option file with a non-finite number was accepted");
    // Printing comes last, after the terminator check on both strings.
    file.printOptionValues();
    return 0;
}
