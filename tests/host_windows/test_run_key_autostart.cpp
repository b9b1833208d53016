/*
 * Runs RunKeyAutostart against the current user's real Run key and reads the value back with
 * separate registry calls. The value outlives a case, so each case sets up its own starting state
 * and ends with the value removed.
 */
#include "check.h"
#include "run_key_autostart.h"

#include <windows.h>

using velmora::win32::RunKeyAutostart;

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct StoredValue {
    LSTATUS status;
    DWORD type;
    std::wstring text;
    DWORD bytes;
};

// Accepts any value type, so a wrong type is reported and not hidden behind an error. bytes goes
// in as the buffer's capacity and comes out as the stored size.
StoredValue readStored() {
    wchar_t buffer[1024] = {};
    DWORD bytes = sizeof(buffer);
    DWORD type = 0;
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Sondrel",
                                        RRF_RT_ANY | RRF_NOEXPAND, &type, buffer, &bytes);
    return {status, type, status == ERROR_SUCCESS ? std::wstring(buffer) : std::wstring(), bytes};
}

void deleteStored() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Sondrel");
}

} // namespace

CHECK_CASE(autostartWritesTheQuotedExecutablePath) {
    deleteStored();
    RunKeyAutostart autostart;
    CHECK(!autostart.exists());
    autostart.set(true);
    const StoredValue stored = readStored();
    CHECK_EQ(stored.status, ERROR_SUCCESS);
    CHECK_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The quotes keep a path with spaces together as one program name.
    CHECK_EQ(stored.text, L"\"" + std::wstring(path) + L"\"");
    CHECK(stored.text.find(L"host_windows_tests.exe\"") != std::wstring::npos);
    // The size of a REG_SZ value includes its terminator: n characters take (n + 1) * 2 bytes.
    CHECK_EQ(stored.bytes, static_cast<DWORD>((stored.text.size() + 1) * sizeof(wchar_t)));
    CHECK(autostart.exists());
    deleteStored();
}

CHECK_CASE(autostartRemovedAndReadBack) {
    struct Row {
        const char* name;
        bool before;
        bool enable;
        bool after;
    };
    const Row rows[] = {
        {"enable when off", false, true, true},
        {"enable twice", true, true, true},
        {"disable when on", true, false, false},
        {"disable when no value exists", false, false, false},
    };
    RunKeyAutostart autostart;
    for (const Row& row : rows) {
        velmora::check::setContext(row.name);
        deleteStored();
        if (row.before)
            autostart.set(true);
        CHECK_EQ(autostart.exists(), row.before);
        autostart.set(row.enable);
        CHECK_EQ(autostart.exists(), row.after);
        // The direct read catches an exists() that agrees with set() but not with the registry.
        CHECK_EQ(readStored().status == ERROR_SUCCESS, row.after);
    }
    deleteStored();
}

// A REG_DWORD under the same name does not count as autostart, yet set(false) must still delete
// it, so removal cannot depend on exists().
CHECK_CASE(autostartIgnoresAValueThatIsNotAString) {
    const DWORD number = 1;
    CHECK_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Sondrel", REG_DWORD, &number, sizeof(number)),
        ERROR_SUCCESS);
    RunKeyAutostart autostart;
    CHECK(!autostart.exists());
    autostart.set(false);
    CHECK_EQ(readStored().status, ERROR_FILE_NOT_FOUND);
}
