/*
 * Checks how an OptionFile ties keys to typed variables, fills them from a text file and prints
 * them. A configuration is a run of pairs: a line with a star and a key, then a line taken as its
 * value, with comment lines and empty lines skipped between pairs. The Options fixture registers
 * its own fields by address, and its read function puts the given text into a temporary file and
 * hands back the reader's result, 0 for success and 1 for failure. The tests then compare the
 * fields and the captured standard output. Registration comes before reading, because it stores
 * the defaults that a read may replace.
 */
#include "io/optionFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

// A small configuration with one option of every type.
struct Options {
    int width = 0;
    float stiffness = 0;
    double ratio = 0;
    bool flag = false;
    char name[kOptionStringSize] = "";
    // Works on the fields above through their addresses, so an Options object has to stay in place
    // while its file is read or printed.
    OptionFile file;

    // The order of the calls here is the order in which printOptionValues lists the options. With
    // widthRequired set, the width gets no default and a file without that key fails.
    Options(bool widthRequired = false) {
        if (widthRequired)
            file.registerOption("windowWidth", &width);
        else
            file.registerOptionalOption("windowWidth", &width, 800);
        file.registerOptionalOption("kWall", &stiffness, 1.5f);
        file.registerOptionalOption("lowRatio", &ratio, 0.85);
        file.registerOptionalOption("flag", &flag, false);
        file.registerOptionalOption("name", name, "__none");
    }

    // Returns the reader's own result and, when output is not null, also hands over what was
    // printed. The temporary directory lives until the return, so the file exists for the whole
    // read.
    int read(const std::string& contents, std::string* output = nullptr) {
        TempDir dir;
        std::string path = dir.write("options.txt", contents);
        int result = 0;
        std::string printed = captureStdout([&] { result = file.readOptionFile(path.c_str()); });
        if (output) *output = printed;
        return result;
    }
};

TEST(OptionFile, DefaultsAreStoredAtRegistrationAndACommentOnlyFileSucceeds) {
    Options o;
    EXPECT_EQ(o.width, 800);
    EXPECT_STREQ(o.name, "__none");
    // Nothing is required here, so a file without a single key is a success and leaves the
    // registered defaults alone.
    EXPECT_EQ(o.read("# only a comment\n\n# another\n"), 0);
    EXPECT_EQ(o.width, 800);
    EXPECT_FLOAT_EQ(o.stiffness, 1.5f);
}

TEST(OptionFile, MissingRequiredOptionIsNamedInUpperCase) {
    Options o(/*widthRequired=*/true);
    std::string out;
    EXPECT_EQ(o.read("# nothing\n", &out), 1);
    EXPECT_EQ(out, "Error: option WINDOWWIDTH didn't have an entry in the config file.\n");
}

TEST(OptionFile, ValuesOfEveryTypeAreStoredAndKeysMatchInAnyCase) {
    Options o(true);
    // Blanks after a key are dropped, and so is the text after a number: "0.25 mm" gives 0.25. A
    // string value keeps its blanks on both sides.
    EXPECT_EQ(o.read("*WindowWidth\n1024\n*KWALL   \n0.25 mm\n*lowratio\n0.5\n*flag\ntrue\n*name\n  a b  \n"), 0);
    EXPECT_EQ(o.width, 1024);
    EXPECT_FLOAT_EQ(o.stiffness, 0.25f);
    EXPECT_DOUBLE_EQ(o.ratio, 0.5);
    EXPECT_TRUE(o.flag);
    EXPECT_STREQ(o.name, "  a b  ");
}

TEST(OptionFile, WindowsLineEndsAreAccepted) {
    Options o(true);
    // The carriage return must go from keys, values and empty lines alike. If it stayed, the name
    // would end in an extra character and the empty second line would not count as empty.
    EXPECT_EQ(o.read("# scene\r\n\r\n*windowWidth\r\n640\r\n*name\r\nfile.obj\r\n"), 0);
    EXPECT_EQ(o.width, 640);
    EXPECT_STREQ(o.name, "file.obj");
}

TEST(OptionFile, ValueLineIsTakenWhateverItHoldsAndLastOccurrenceWins) {
    Options o;
    // The line after a key is consumed as its value before the check for comments, so a leading #
    // is kept. The repeated key stores 1 and then 2.
    EXPECT_EQ(o.read("*name\n# not a comment\n*windowWidth\n1\n*windowWidth\n2\n"), 0);
    EXPECT_STREQ(o.name, "# not a comment");
    EXPECT_EQ(o.width, 2);
}

TEST(OptionFile, BooleanWords) {
    struct Case {
        const char* value;
        int result;
        bool flag;
    };
    // Only the start of the word counts, after leading blanks: "true_or_not" is true and
    // "falsehood" is false. Case matters, unlike in keys. An empty line after the key is still its
    // value, and is refused as a boolean.
    const Case cases[] = {
        {"true", 0, true}, {"true_or_not", 0, true}, {"false", 0, false}, {"falsehood", 0, false},
        {"  true  ", 0, true}, {"TRUE", 1, false}, {"True", 1, false}, {"1", 1, false}, {"", 1, false},
    };
    for (const Case& c : cases) {
        Options o;
        std::string out;
        EXPECT_EQ(o.read(std::string("*flag\n") + c.value + "\n", &out), c.result) << c.value;
        // A refused word leaves the registered default, false, in place.
        EXPECT_EQ(o.flag, c.flag) << c.value;
        if (c.result == 1) {
            EXPECT_EQ(out, std::string("Error: invalid boolean specification: line 2: ") + c.value + "\n");
        }
    }
}

TEST(OptionFile, MalformedFiles) {
    struct Case {
        const char* contents;
        const char* message;
    };
    // An unknown key still needs a value line, so ending the file after it is an error. The star
    // must be the first character: a blank before it makes the line invalid. Messages keep leading
    // blanks but drop trailing ones.
    const Case cases[] = {
        {"*windowWidth\n", "Error: EOF reached without specifying option value.\n"},
        {"*unknownKey\n", "Error: EOF reached without specifying option value.\n"},
        {" *kWall\n1\n", "Error: invalid line 1:  *kWall\n"},
        // Unknown keys are skipped silently but their lines still count.
        {"# c\n*unknown\nvalue\nwindowWidth   \n", "Error: invalid line 4: windowWidth\n"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string out;
        EXPECT_EQ(o.read(c.contents, &out), 1) << c.contents;
        EXPECT_EQ(out, c.message) << c.contents;
    }
}

// Values nothing can compute with, and lines the reader would cut short:
// refused with the line and the file named, never stored or dropped.
TEST(OptionFile, NonFiniteNumbersAndLinesThatWouldBeCutAreRefused) {
    struct Case {
        // A std::string rather than a char pointer, because one case carries a NUL byte and needs
        // its explicit length: 6 characters for "*name" and its line end, then 6 for the value
        // line, 12 in total.
        std::string contents;
        const char* message;  // after the file's path
    };
    // One character more than the longest line accepted, 4095.
    const std::string longName(4096, 'a');
    // The limits depend on the type of the option: 1e39 fits a double but not the float behind
    // kWall, while lowRatio needs 1e400 to overflow. 4294967297 is 2^32 + 1, which would turn into
    // 1 if it were cut to 32 bits.
    const Case cases[] = {
        {"*kWall\ninf\n", "Error: line 2 of option file %s holds a number that is not finite.\n"},
        {"*kWall\n1e39\n", "Error: line 2 of option file %s holds a number that is not finite.\n"},
        {"*lowRatio\nnan\n", "Error: line 2 of option file %s holds a number that is not finite.\n"},
        {"*lowRatio\n-1e400\n", "Error: line 2 of option file %s holds a number that is not finite.\n"},
        {"*windowWidth\n4294967297\n", "Error: line 2 of option file %s holds an integer out of range.\n"},
        {"*name\n" + longName + "\n", "Error: line 2 of option file %s is longer than 4095 characters.\n"},
        {"*" + longName + "\n1\n", "Error: line 1 of option file %s is longer than 4095 characters.\n"},
        {std::string("*name\nab\0cd\n", 12), "Error: line 2 of option file %s holds a NUL byte.\n"},
    };
    for (const Case& c : cases) {
        Options o;
        // The messages contain the path, so this test writes the file itself instead of going
        // through Options::read, which keeps the path to itself.
        TempDir dir;
        const std::string path = dir.write("options.txt", c.contents);
        std::string out = captureStdout([&] { EXPECT_EQ(o.file.readOptionFile(path.c_str()), 1); });
        char expected[512];
        // The message serves as the format, with its %s replaced by the path. The result has to
        // fit into 512 bytes, or snprintf cuts it and the comparison fails.
        std::snprintf(expected, sizeof expected, c.message, path.c_str());
        EXPECT_EQ(out, expected) << c.contents.substr(0, 40);
        // Whichever case ran, both numbers must still hold their defaults, which shows that a
        // refused value is not stored first and reported afterwards.
        EXPECT_FLOAT_EQ(o.stiffness, 1.5f);
        EXPECT_EQ(o.width, 800);
    }
}

TEST(OptionFile, AValueOfExactly4095CharactersIsStoredWhole) {
    Options o;
    const std::string value(4095, 'b');
    // The carriage return does not count towards the limit of 4095. Reading kWall afterwards shows
    // that the reader goes on at the right line after a value of full length. The name buffer
    // needs 4096 bytes for this value and its terminator.
    EXPECT_EQ(o.read("*name\r\n" + value + "\r\n*kWall\n2\n"), 0);
    EXPECT_EQ(std::string(o.name), value);
    EXPECT_FLOAT_EQ(o.stiffness, 2.0f);
}

// A directory opens like a file but reads as empty, and a device never
// ends: neither may pass for a configuration.
TEST(OptionFile, PathsThatAreNotRegularFilesAreRefused) {
    TempDir dir;
    for (const std::string& path : {dir.path().string(), std::string("/dev/zero")}) {
        Options o;
        std::string out = captureStdout([&] { EXPECT_EQ(o.file.readOptionFile(path.c_str()), 1); });
        EXPECT_EQ(out, "Error: " + path + " is not a regular file.\n");
    }
}

TEST(OptionFile, ValuesReadBeforeAFailureStay) {
    Options o;
    EXPECT_EQ(o.read("*windowWidth\n7\nbad line\n*kWall\n3\n"), 1);
    EXPECT_EQ(o.width, 7);
    EXPECT_FLOAT_EQ(o.stiffness, 1.5f);
}

TEST(OptionFile, MissingFile) {
    OptionFile file;
    std::string out = captureStdout([&] { EXPECT_EQ(file.readOptionFile("/nonexistent/options.txt"), 1); });
    EXPECT_EQ(out, "Error: could not open option file /nonexistent/options.txt\n");
}

TEST(OptionFile, RegisteringAKeyTwiceWarnsAndChangesNothing) {
    OptionFile file;
    int a = 0, b = 5;
    file.registerOptionalOption("kVC", &a, 1);
    // The two spellings are the same key, since case is ignored. The second call returns 1 and
    // does not even store its default, so b keeps 5 and the key stays tied to a.
    std::string out = captureStdout([&] { EXPECT_EQ(file.registerOptionalOption("KVC", &b, 2), 1); });
    EXPECT_EQ(out, "Warning: option KVC already exists. Ignoring request to re-add it.\n");
    EXPECT_EQ(b, 5);
    EXPECT_EQ(a, 1);
}

TEST(OptionFile, PrintsEveryOptionInRegistrationOrder) {
    Options o;
    // Set after registration, so the 1 printed for FLAG shows that printing reads the variable as
    // it is now and not the default of false.
    o.flag = true;
    std::string out = captureStdout([&] { o.file.printOptionValues(); });
    EXPECT_EQ(out, "WINDOWWIDTH: 800\nKWALL: 1.5\nLOWRATIO: 0.85\nFLAG: 1\nNAME: __none\n");
}

}  // namespace
