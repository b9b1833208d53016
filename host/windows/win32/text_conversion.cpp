/*
 * Converts between UTF-16 and UTF-8 and splits a command line into UTF-8 arguments. Both
 * conversions call the system twice, first for the size and then for the text, and return an empty
 * string if either call fails.
 */
#include "text_conversion.h"

#include <windows.h>

#include <shellapi.h>

namespace velmora::win32 {

namespace {

constexpr size_t kLongestArgument = 32767;

} // namespace

std::string utf8FromWide(const wchar_t* text) {
    if (!text)
        return {};
    const int length = static_cast<int>(wcsnlen(text, kLongestArgument));
    if (length == 0)
        return {};
    // An unpaired surrogate makes the call fail instead of being replaced. The explicit length
    // leaves the terminator out of the size: a lone é gives 2.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8.data(), size, nullptr,
                            nullptr) != size)
        return {};
    return utf8;
}

std::wstring wideFromUtf8(std::string_view text) {
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // With flags of 0, malformed UTF-8 turns into replacement characters, unlike the strict other
    // direction.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size) != size)
        return {};
    return wide;
}

std::vector<std::string> argumentsOf(const wchar_t* commandLine) {
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLine, &count);
    if (!split)
        return {};
    std::vector<std::string> arguments;
    // Index 0 is the program path. An argument that does not convert is kept as an empty string,
    // so the others keep their positions.
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromWide(split[i]));
    // One block holds the array and its strings, so a single free is enough.
    LocalFree(split);
    return arguments;
}

std::vector<std::string> processArguments() {
    return argumentsOf(GetCommandLineW());
}

} // namespace velmora::win32
