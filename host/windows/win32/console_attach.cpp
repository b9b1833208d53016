#include "console_attach.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace velmora::win32 {

namespace {

// A GUI program starts with no usable standard streams; one redirected to a file keeps it.
void reopenOnConsole(FILE* stream, int descriptor, bool onlyUnconnected) {
    if (onlyUnconnected && _get_osfhandle(descriptor) >= 0)
        return;
    if (!std::freopen("CONOUT$", "w", stream))
        _dup2(_fileno(stdout), descriptor);
}

void connectStreams(bool onlyUnconnected) {
    reopenOnConsole(stdout, 1, onlyUnconnected);
    reopenOnConsole(stderr, 2, onlyUnconnected);
    std::ios::sync_with_stdio();
}

} // namespace

void attachConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        connectStreams(true);
        return;
    }
    if (IsDebuggerPresent() && AllocConsole())
        connectStreams(false);
}

} // namespace velmora::win32
