/*
 * Checks the icon group, version block and manifest linked into the running test executable. The
 * icon and manifest cases get raw bytes from resourceText, then lay packed structs over them or
 * search them as text. The version case goes through the version API on the executable's own file
 * instead.
 */
#include "check.h"

#include <windows.h>

#include <string>

namespace {

// The null module means the running executable. The length comes from SizeofResource because
// resource data need not end in a zero. A resource that is not found gives an empty string, which
// then fails the caller's size check or search.
std::string resourceText(LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(nullptr, name, type);
    if (!found)
        return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const char* data = static_cast<const char*>(LockResource(loaded));
    return data ? std::string(data, SizeofResource(nullptr, found)) : std::string();
}

#pragma pack(push, 2)
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
// With 2-byte packing an entry takes 14 bytes, as in the resource. Default alignment would pad it
// to 16 and misread every entry after the first.
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

} // namespace

CHECK_CASE(iconGroup101HoldsSevenGrowingImages) {
    const std::string group = resourceText(MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    CHECK(group.size() >= sizeof(IconGroupHeader));
    if (group.size() < sizeof(IconGroupHeader))
        return;
    const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
    CHECK_EQ(header->count, WORD(7));
    // Six header bytes and seven entries of 14 make 104.
    CHECK_EQ(group.size(), sizeof(IconGroupHeader) + header->count * sizeof(IconGroupEntry));
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 1);
    int previous = 0;
    // The size condition keeps the loop inside the data even if count promises more entries than
    // are there: entry i needs 6 + (i + 1) * 14 bytes.
    for (WORD i = 0; i < header->count &&
                     group.size() >= sizeof(IconGroupHeader) + (i + 1) * sizeof(IconGroupEntry);
         ++i) {
        // Width is a single byte, so an image 256 pixels wide is stored as 0.
        const int width = entries[i].width ? entries[i].width : 256;
        CHECK(width > previous);
        previous = width;
    }
    CHECK(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101)) != nullptr);
}

CHECK_CASE(versionBlockNamesVelmora1012) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    CHECK(size > 0);
    // VerQueryValueW returns pointers into this block, so it must stay alive and unchanged while
    // they are used.
    std::string block(size, '\0');
    CHECK(GetFileVersionInfoW(path, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    CHECK(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    if (fixed) {
        // Each half packs two 16-bit numbers: 0x00010000 is 1.0 and 0x00010002 is 1.2, together
        // 1.0.1.2.
        CHECK_EQ(fixed->dwFileVersionMS, DWORD(0x00010000));
        CHECK_EQ(fixed->dwFileVersionLS, DWORD(0x00010002));
        CHECK_EQ(fixed->dwProductVersionMS, DWORD(0x00010000));
        CHECK_EQ(fixed->dwProductVersionLS, DWORD(0x00010002));
    }
    WORD* translation = nullptr;
    CHECK(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                         reinterpret_cast<void**>(&translation), &length));
    if (translation) {
        CHECK_EQ(translation[0], WORD(0x0409));
        CHECK_EQ(translation[1], WORD(1252));
    }
    struct Row {
        const wchar_t* name;
        const wchar_t* value;
    };
    const Row rows[] = {
        {L"FileVersion", L"1.0.1+2"},  {L"ProductVersion", L"1.0.1+2"},
        {L"ProductName", L"Velmora"},  {L"FileDescription", L"Velmora"},
        {L"InternalName", L"sondrel"}, {L"OriginalFilename", L"sondrel.exe"},
    };
    for (const Row& row : rows) {
        wchar_t* value = nullptr;
        // The table name is the translation pair in hex: language 0409, then 04e4, which is 1252.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + row.name;
        VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length);
        CHECK_EQ(std::wstring(value ? value : L"(missing)"), std::wstring(row.value));
    }
}

CHECK_CASE(manifestAsksForNoElevationAndPerMonitorDpi) {
    const std::string manifest = resourceText(MAKEINTRESOURCEW(1), RT_MANIFEST);
    const char* expected[] = {
        "level=\"asInvoker\"",
        "uiAccess=\"false\"",
        ">PerMonitorV2<",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
    };
    // A plain text search, so quotes, spacing and case must match the embedded manifest exactly.
    for (const char* text : expected) {
        velmora::check::setContext(text);
        CHECK(manifest.find(text) != std::string::npos);
    }
}
