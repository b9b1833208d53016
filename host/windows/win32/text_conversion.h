#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::win32 {

// A string that cannot be converted, or a null one, becomes empty; longer input is cut at
// 32767 characters.
std::string utf8FromWide(const wchar_t* text);
std::wstring wideFromUtf8(std::string_view text);

// The arguments of a command line as UTF-8, without the program path; empty when the line
// cannot be split.
std::vector<std::string> argumentsOf(const wchar_t* commandLine);
std::vector<std::string> processArguments();

} // namespace velmora::win32
