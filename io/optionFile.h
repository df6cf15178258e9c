#pragma once
// Reader of the configuration files: "*key" lines each followed by a value
// line, "#" comments, blank lines ignored. Callers register options with
// their destinations, then parse the file once; values land in the callers'
// variables.

#include <cstddef>
#include <string>
#include <vector>

// String destinations are buffers of this many characters.
constexpr std::size_t kOptionStringSize = 4096;

class OptionFile {
public:
    enum class Type { Int = 0, Bool = 1, Float = 2, Double = 3, String = 10 };

    // Required options. Return 0, or 1 (with a warning) if the key exists.
    int registerOption(const char* key, int* destination);
    int registerOption(const char* key, float* destination);
    int registerOption(const char* key, double* destination);
    int registerOption(const char* key, char* destination);  // kOptionStringSize chars

    // Optional options: the default is stored at once and counts as given.
    int registerOptionalOption(const char* key, int* destination, int defaultValue);
    int registerOptionalOption(const char* key, bool* destination, bool defaultValue);
    int registerOptionalOption(const char* key, float* destination, float defaultValue);
    int registerOptionalOption(const char* key, double* destination, double defaultValue);
    int registerOptionalOption(const char* key, char* destination, const char* defaultValue);

    // 0 on success, 1 on any failure (after printing the reason).
    int readOptionFile(const char* path);
    // One line per option, in registration order.
    void printOptionValues() const;
    // Whether the option has a value: its default, or a line of the file.
    bool given(const char* key) const;

private:
    struct Entry {
        std::string key;  // upper case
        Type type;
        void* destination;
        bool given;
    };
    int add(const char* key, Type type, void* destination, bool given);
    Entry* find(const std::string& upperKey);
    const Entry* find(const std::string& upperKey) const;
    // Converts a value line into the entry's destination; 1 (after saying
    // why) on a bad bool, a non-finite number or an int out of range.
    static int storeValue(const Entry& entry, char* value, const char* path, int lineNumber);

    std::vector<Entry> entries_;
};
