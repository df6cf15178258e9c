/*
 * Parses pairs of key and value lines into variables owned by the callers, through a table that
 * holds for each option an upper-case key, a type tag and an untyped pointer. Registration must
 * come before the parse, because a key not yet in the table is skipped together with its value
 * line. readLine checks each line; key lines then go through stripKeyLine and find, value lines
 * through storeValue. Values are stored as they are met, so a file refused half-way leaves the
 * earlier ones in place. The table keeps bare pointers: the variables must outlive the parse and
 * any printing.
 */
#include "io/optionFile.h"

#include "io/fileHandle.h"
#include "io/regularFile.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Registered keys and keys from the file both pass through here, so "*Width" finds an option
// registered as "width". Only ASCII letters change, whatever the locale.
std::string upperCase(const char* key) {
    std::string s(key);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Key, comment and blank lines lose their line ends (LF or CR LF, as the
// file was written on either kind of system), then their blanks.
void stripKeyLine(char* line) {
    // For example "*key  \r\n" ends as "*key", and a line of spaces becomes empty, which the
    // parser skips. A tab at the end stays part of the key.
    std::size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    while (n > 0 && line[n - 1] == ' ') line[--n] = '\0';
}

// A value line without its line feed and carriage return.
void stripValueLineEnd(char* value) {
    // Takes off at most one line feed and then one carriage return; trailing blanks stay, as part
    // of a string value.
    std::size_t n = std::strlen(value);
    if (n > 0 && value[n - 1] == '\n') value[--n] = '\0';
    if (n > 0 && value[n - 1] == '\r') value[--n] = '\0';
}

// A line of the file with its line end: at most kOptionStringSize - 1
// characters before the end, so a stored string always fits.
using LineBuffer = char[kOptionStringSize + 2];

// Refused means that the reason has already been printed, so the caller only has to return its
// failure.
enum class LineRead { Line, End, Refused };

// Reads the next line. A longer line, or one holding a NUL byte, would be
// cut short without notice, so it is refused after saying why.
LineRead readLine(std::FILE* file, const char* path, int lineNumber, LineBuffer& line) {
    char* raw = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = getline(&raw, &capacity, file);
    // getline's buffer must be freed even when the call fails, so it gets its owner before the
    // length is tested.
    std::unique_ptr<char, decltype(&std::free)> owner(raw, &std::free);
    if (length < 0) return LineRead::End;
    if (std::memchr(raw, '\0', length) != nullptr) {
        std::printf("Error: line %d of option file %s holds a NUL byte.\n", lineNumber, path);
        return LineRead::Refused;
    }
    // The limit applies to the text without its line end, so 4095 characters pass whether LF, CR
    // LF or nothing follows them.
    std::size_t content = length;
    if (content > 0 && raw[content - 1] == '\n') --content;
    if (content > 0 && raw[content - 1] == '\r') --content;
    if (content > kOptionStringSize - 1) {
        std::printf("Error: line %d of option file %s is longer than %zu characters.\n", lineNumber, path,
                    kOptionStringSize - 1);
        return LineRead::Refused;
    }
    // The extra byte is getline's terminating NUL. The longest accepted line fills the buffer
    // exactly: 4095 characters, CR, LF and NUL make 4098 bytes.
    std::memcpy(line, raw, length + 1);
    return LineRead::Line;
}

// Stores the first number of a value line (nothing when it has none). A
// number that is not finite (an infinity, a not-a-number, or too large for
// its type) is refused: nothing computes sensibly with it.
template <class T>
int storeFinite(const char* format, const char* value, void* destination, const char* path, int lineNumber) {
    // Parsed into a local first, so a refused number leaves the destination as it was. The format
    // must match T ("%f" for float, "%lf" for double), since sscanf writes through a pointer whose
    // type it cannot check.
    T v;
    if (std::sscanf(value, format, &v) != 1) return 0;
    if (!std::isfinite(v)) {
        std::printf("Error: line %d of option file %s holds a number that is not finite.\n", lineNumber, path);
        return 1;
    }
    *static_cast<T*>(destination) = v;
    return 0;
}

// The default is written only when the key is new.
template <class T>
int storeDefault(int result, T* destination, T value) {
    if (result == 0) *destination = value;
    return result;
}

}  // namespace

// The first registration of a key wins; a repeat leaves the existing entry unchanged. Options with
// a default come in with given already true, which is what lets them pass the final check of
// readOptionFile when the file does not name them.
int OptionFile::add(const char* key, Type type, void* destination, bool given) {
    std::string upper = upperCase(key);
    if (find(upper) != nullptr) {
        std::printf("Warning: option %s already exists. Ignoring request to re-add it.\n", key);
        return 1;
    }
    entries_.push_back({upper, type, destination, given});
    return 0;
}

OptionFile::Entry* OptionFile::find(const std::string& upperKey) {
    // as_const selects the const overload, which does the search; without it this function would
    // call itself without end. Casting the const away again is sound because this object is not
    // const.
    return const_cast<Entry*>(std::as_const(*this).find(upperKey));
}

// The result points into entries_, so it holds only until the next registration, which may move
// the elements.
const OptionFile::Entry* OptionFile::find(const std::string& upperKey) const {
    for (const Entry& e : entries_)
        if (e.key == upperKey) return &e;
    return nullptr;
}

bool OptionFile::given(const char* key) const {
    const Entry* entry = find(upperCase(key));
    return entry != nullptr && entry->given;
}

// The overload chooses the type tag from the pointer it is given. storeValue and printOptionValues
// cast the destination back by that tag, so the two must agree.
int OptionFile::registerOption(const char* key, int* d) { return add(key, Type::Int, d, false); }
int OptionFile::registerOption(const char* key, float* d) { return add(key, Type::Float, d, false); }
int OptionFile::registerOption(const char* key, double* d) { return add(key, Type::Double, d, false); }
int OptionFile::registerOption(const char* key, char* d) { return add(key, Type::String, d, false); }

int OptionFile::registerOptionalOption(const char* key, int* d, int value) {
    return storeDefault(add(key, Type::Int, d, true), d, value);
}
int OptionFile::registerOptionalOption(const char* key, bool* d, bool value) {
    return storeDefault(add(key, Type::Bool, d, true), d, value);
}
int OptionFile::registerOptionalOption(const char* key, float* d, float value) {
    return storeDefault(add(key, Type::Float, d, true), d, value);
}
int OptionFile::registerOptionalOption(const char* key, double* d, double value) {
    return storeDefault(add(key, Type::Double, d, true), d, value);
}
int OptionFile::registerOptionalOption(const char* key, char* d, const char* value) {
    int result = add(key, Type::String, d, true);
    // A default longer than 4095 characters is cut to fit the buffer, always with a terminating
    // NUL.
    if (result == 0) std::snprintf(d, kOptionStringSize, "%s", value);
    return result;
}

int OptionFile::readOptionFile(const char* path) {
    if (refusedAsNotRegular(path)) return 1;
    FileHandle file(std::fopen(path, "r"));
    if (!file) {
        std::printf("Error: could not open option file %s\n", path);
        return 1;
    }
    LineBuffer line;
    int lineNumber = 0;
    for (;;) {
        LineRead read = readLine(file.get(), path, ++lineNumber, line);
        if (read == LineRead::End) break;
        if (read == LineRead::Refused) return 1;
        stripKeyLine(line);
        if (line[0] == '#' || line[0] == '\0') continue;
        if (line[0] != '*') {
            std::printf("Error: invalid line %d: %s\n", lineNumber, line);
            return 1;
        }
        // Looked up before the value is read, because the next readLine overwrites the key in
        // line. The pointer stays valid, as nothing is registered during the parse.
        Entry* entry = find(upperCase(line + 1));
        // The line right after a key is its value whatever it holds: here a blank line or one
        // starting with '#' is not skipped.
        read = readLine(file.get(), path, ++lineNumber, line);
        if (read == LineRead::End) {
            std::printf("Error: EOF reached without specifying option value.\n");
            return 1;
        }
        if (read == LineRead::Refused) return 1;
        // The value line is already consumed at this point, so it cannot be mistaken for a key.
        if (entry == nullptr) continue;  // unknown keys are skipped silently
        if (storeValue(*entry, line, path, lineNumber) != 0) return 1;
        // A key that appears twice is stored twice, so its last value stands.
        entry->given = true;
    }
    // Done only after the whole file is read, since keys may come in any order; the first missing
    // option in registration order is the one reported.
    for (const Entry& e : entries_) {
        if (!e.given) {
            std::printf("Error: option %s didn't have an entry in the config file.\n", e.key.c_str());
            return 1;
        }
    }
    return 0;
}

int OptionFile::storeValue(const Entry& entry, char* value, const char* path, int lineNumber) {
    switch (entry.type) {
        case Type::Int: {
            // Read wide, so that a number past the int range is refused
            // instead of wrapping.
            long long wide;
            if (std::sscanf(value, "%lld", &wide) == 1) {
                // For example 3000000000 fits in the wide variable but not in a 32-bit int, and is
                // refused here before the destination is touched.
                if (wide < INT_MIN || wide > INT_MAX) {
                    std::printf("Error: line %d of option file %s holds an integer out of range.\n", lineNumber,
                                path);
                    return 1;
                }
                *static_cast<int*>(entry.destination) = static_cast<int>(wide);
            }
            return 0;
        }
        case Type::Float:
            return storeFinite<float>("%f", value, entry.destination, path, lineNumber);
        case Type::Double:
            return storeFinite<double>("%lf", value, entry.destination, path, lineNumber);
        case Type::String:
            stripValueLineEnd(value);
            // Fits a destination of kOptionStringSize characters: readLine let through at most
            // 4095 besides the line end, which leaves room for the NUL.
            std::memcpy(entry.destination, value, std::strlen(value) + 1);
            return 0;
        case Type::Bool: {
            // The width 4095 in the format is kOptionStringSize - 1 written out, and must change
            // with it. A blank value line leaves word empty, which ends in the error below.
            char word[kOptionStringSize] = "";
            std::sscanf(value, "%4095s", word);
            bool* destination = static_cast<bool*>(entry.destination);
            // The comparison is case-sensitive, unlike that of keys: "TRUE" is refused.
            if (std::strncmp(word, "true", 4) == 0) {
                *destination = true;
            } else if (std::strncmp(word, "false", 5) == 0) {
                *destination = false;
            } else {
                stripValueLineEnd(value);
                std::printf("Error: invalid boolean specification: line %d: %s\n", lineNumber, value);
                return 1;
            }
            return 0;
        }
    }
    return 0;
}

// Prints what the callers' variables hold now, which differs from the file if they were changed
// after the parse.
void OptionFile::printOptionValues() const {
    for (const Entry& e : entries_) {
        const char* k = e.key.c_str();
        switch (e.type) {
            case Type::Int: std::printf("%s: %d\n", k, *static_cast<const int*>(e.destination)); break;
            case Type::Bool: std::printf("%s: %d\n", k, *static_cast<const bool*>(e.destination) ? 1 : 0); break;
            case Type::Float: std::printf("%s: %G\n", k, *static_cast<const float*>(e.destination)); break;
            case Type::Double: std::printf("%s: %G\n", k, *static_cast<const double*>(e.destination)); break;
            case Type::String: std::printf("%s: %s\n", k, static_cast<const char*>(e.destination)); break;
            default: std::printf("Error: invalid type requested (1)\n"); break;
        }
    }
}
