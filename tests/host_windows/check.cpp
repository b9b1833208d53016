/*
 * Collects test cases, runs them in turn and reports the outcome in the exit code, which is 1 if
 * any case failed. Cases register themselves before wmain starts. A failed check is printed and
 * counted but does not end its case.
 */
#include "check.h"

#include "text_conversion.h"

#include <cstdio>
#include <vector>

namespace velmora::check {

namespace {

struct Case {
    const char* name;
    void (*run)();
};

// Built on first use, because cases register during static initialisation, whose order across
// source files is not fixed.
std::vector<Case>& cases() {
    static std::vector<Case> all;
    return all;
}

int failuresInCase = 0;
std::string context;

} // namespace

void addCase(const char* name, void (*run)()) {
    cases().push_back({name, run});
}

void fail(const char* file, int line, const std::string& what) {
    ++failuresInCase;
    std::printf("  %s:%d: %s%s%s\n", file, line, context.c_str(), context.empty() ? "" : ": ",
                what.c_str());
}

void setContext(std::string text) {
    context = std::move(text);
}

std::string describe(const std::wstring& value) {
    return "\"" + win32::utf8FromWide(value.c_str()) + "\"";
}
std::string describe(const std::string& value) {
    return "\"" + value + "\"";
}
std::string describe(const char* value) {
    return value ? describe(std::string(value)) : "null";
}
std::string describe(bool value) {
    return value ? "true" : "false";
}

} // namespace velmora::check

int wmain() {
    using namespace velmora::check;
    int passed = 0;
    int failed = 0;
    for (const Case& testCase : cases()) {
        failuresInCase = 0;
        // A row name left by one case must not label the failures of the next.
        context.clear();
        testCase.run();
        std::printf("%s %s\n", failuresInCase ? "FAIL" : "ok  ", testCase.name);
        // Gets the line out even if the next case crashes.
        std::fflush(stdout);
        (failuresInCase ? failed : passed) += 1;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
