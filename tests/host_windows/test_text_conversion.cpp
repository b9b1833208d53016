/*
 * Feeds fixed inputs to the UTF-16 and UTF-8 conversions and to the command line splitter, and
 * compares the results with literals spelled out byte by byte. The two table cases set a context
 * from their row before its checks.
 */
#include "check.h"
#include "text_conversion.h"

#include <vector>

using namespace velmora::win32;

CHECK_CASE(utf8FromWideConvertsOrGivesEmpty) {
    struct Row {
        const char* name;
        std::wstring input;
        bool null;
        std::string expected;
    };
    // Literals are split after \xad because a hex escape takes in all hex digits that follow it,
    // so the a of día would be read as part of the escape.
    const Row rows[] = {
        {"ASCII", L"plain", false, "plain"},
        {"non-ASCII letter", L"d\u00eda", false,
         "d\xc3\xad"
         "a"},
        {"outside the basic plane", L"\U0001F514", false, "\xf0\x9f\x94\x94"},
        {"lone surrogate", std::wstring(1, wchar_t(0xD800)), false, ""},
        {"empty", L"", false, ""},
        {"null", L"", true, ""},
        {"cut at 32767 characters", std::wstring(40000, L'a'), false, std::string(32767, 'a')},
    };
    for (const Row& row : rows) {
        velmora::check::setContext(row.name);
        // A std::wstring cannot hold a null pointer, so the null flag of the row picks nullptr
        // instead.
        CHECK_EQ(utf8FromWide(row.null ? nullptr : row.input.c_str()), row.expected);
    }
}

CHECK_CASE(wideFromUtf8Converts) {
    CHECK_EQ(wideFromUtf8("C:\\Users\\Mar\xc3\xad"
                          "a\\alarm.wav"),
             std::wstring(L"C:\\Users\\Mar\u00eda\\alarm.wav"));
    CHECK_EQ(wideFromUtf8(""), std::wstring());
}

CHECK_CASE(argumentsLeaveOutTheProgramPath) {
    struct Row {
        const wchar_t* commandLine;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {L"C:\\Velmora\\sondrel.exe --lang es d\u00eda",
         {"--lang", "es",
          "d\xc3\xad"
          "a"}},
        {L"\"C:\\Program Files\\Velmora\\sondrel.exe\" \"two words\" x", {"two words", "x"}},
        {L"C:\\Velmora\\sondrel.exe", {}},
        {L"sondrel.exe a\"b c\"", {"ab c"}},
    };
    for (const Row& row : rows) {
        velmora::check::setContext(utf8FromWide(row.commandLine));
        const std::vector<std::string> arguments = argumentsOf(row.commandLine);
        CHECK_EQ(arguments.size(), row.expected.size());
        // Stops at the shorter list, so a wrong count cannot index past the end of either vector.
        for (size_t i = 0; i < arguments.size() && i < row.expected.size(); ++i)
            CHECK_EQ(arguments[i], row.expected[i]);
    }
}
