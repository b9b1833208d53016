/*
 * Writes AppsUseLightTheme under the current user's Personalize key in several registry types and
 * checks what darkTitleBarWanted makes of it. The cases share that one live value, so it is
 * deleted before each row and once more after the last.
 */
#include "check.h"
#include "title_bar_theme.h"

#include <optional>

using namespace velmora::win32;

namespace {

constexpr wchar_t kPersonalize[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Turns the three states into words, so that an empty optional and false stay distinct in the
// comparison.
std::string describe(std::optional<bool> dark) {
    return dark ? (*dark ? "dark" : "light") : "system default";
}

} // namespace

CHECK_CASE(titleBarFollowsAppsUseLightTheme) {
    struct Row {
        const char* name;
        DWORD type; // 0: no value
        DWORD number;
        std::optional<bool> dark;
    };
    const Row rows[] = {
        {"0 asks for a dark title bar", REG_DWORD, 0, true},
        {"1 asks for a light one", REG_DWORD, 1, false},
        {"any other number is light too", REG_DWORD, 2, false},
        {"missing keeps the system default", 0, 0, std::nullopt},
        {"a string keeps the system default", REG_SZ, 0, std::nullopt},
        {"a 64-bit number keeps the system default", REG_QWORD, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        velmora::check::setContext(row.name);
        // Without this the row for a missing value would still see the number written by the row
        // before it.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
        if (row.type == REG_DWORD) {
            RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_DWORD,
                            &row.number, sizeof(row.number));
        } else if (row.type == REG_SZ) {
            // The size counts the digit and its terminating null: 2 × 2 = 4 bytes, as many as a
            // DWORD has. The type alone tells this value from a number.
            RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_SZ, L"0",
                            2 * sizeof(wchar_t));
        } else if (row.type == REG_QWORD) {
            const unsigned long long wide = 0;
            RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", REG_QWORD, &wide,
                            sizeof(wide));
        }
        CHECK_EQ(describe(darkTitleBarWanted()), describe(row.dark));
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
}
