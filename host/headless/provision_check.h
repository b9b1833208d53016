#pragma once

namespace velmora {

// `sondrel --provision FILE`: prints what the file would apply, one line a field with
// {hostname} put in, and returns 0; or prints its errors on standard error and returns 2.
// Changes nothing.
int runProvisionCheck(int argc, const char* const* argv);

} // namespace velmora
