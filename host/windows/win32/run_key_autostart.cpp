/*
 * Turns starting at sign-in on or off by writing or deleting one string value in the current
 * user's registry hive. set reports no failure, so exists is the way to learn the outcome.
 */
#include "run_key_autostart.h"

#include <windows.h>

namespace velmora::win32 {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"Sondrel";

} // namespace

std::wstring quotedExecutablePath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The quotes keep a path with spaces together as one program name.
    return L"\"" + std::wstring(path, length) + L"\"";
}

bool RunKeyAutostart::exists() {
    DWORD size = 0;
    // With no buffer this only asks whether a string value is there; the path in it is not
    // compared.
    return RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_REG_SZ, nullptr, nullptr,
                        &size) == ERROR_SUCCESS;
}

void RunKeyAutostart::set(bool enabled) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    if (enabled) {
        const std::wstring data = quotedExecutablePath();
        // The size is in bytes and counts the terminator: 10 characters give (10 + 1) * 2 = 22.
        const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
        RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       bytes);
    } else {
        // A value that is not there is no error.
        RegDeleteValueW(key, kValueName);
    }
    RegCloseKey(key);
}

} // namespace velmora::win32
