/*
 * Registers test cases and compares values, reporting the text of a failed expression and its
 * place in the source. The case macro adds its function to the list at start-up, and the check
 * macros hand failures to a shared function that lets the case go on.
 */
#pragma once

// A small assertion harness for the Win32 tests, which build with mingw-w64 and run under Wine
// where GoogleTest is not available.

#include <sstream>
#include <string>

namespace velmora::check {

void addCase(const char* name, void (*run)());
void fail(const char* file, int line, const std::string& what);
// Names the table row that the following failures belong to.
void setContext(std::string text);

std::string describe(const std::wstring& value);
std::string describe(const std::string& value);
std::string describe(const char* value);
std::string describe(bool value);
// Types without an overload of their own need a stream output operator.
template <typename T> std::string describe(const T& value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// The values are turned into text only when they differ, but both types must be describable for
// this to compile.
template <typename A, typename B>
void checkEqual(const A& actual, const B& expected, const char* expression, const char* file,
                int line) {
    if (!(actual == expected))
        fail(file, line,
             std::string(expression) + ": " + describe(actual) + " != " + describe(expected));
}

} // namespace velmora::check

// The comma expression registers the function while a constant is initialised; the last line opens
// the definition, so the case's body follows the macro.
#define CHECK_CASE(name)                                                                           \
    static void name();                                                                            \
    [[maybe_unused]] static const bool name##Registered =                                          \
        (velmora::check::addCase(#name, &name), true);                                             \
    static void name()

// The loop makes the macro one statement, so it works in an if without braces.
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            velmora::check::fail(__FILE__, __LINE__, #condition);                                  \
    } while (false)

#define CHECK_EQ(actual, expected)                                                                 \
    velmora::check::checkEqual((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)
