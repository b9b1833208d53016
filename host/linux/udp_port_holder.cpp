/*
 * Finds which other process holds a UDP port by joining two views of /proc. The socket tables give
 * the inodes of the sockets bound to the port, and the descriptor links of the running processes
 * show who has one of them open. The first match ends the search, so a socket shared by several
 * processes yields one name.
 */
#include "udp_port_holder.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

namespace velmora {

namespace {

namespace fs = std::filesystem;

// The inodes of the sockets bound to `port` in one of /proc/net/udp or udp6; the local address
// is "ADDRESS:PORT" in hex and the inode is the tenth field.
void socketInodes(const char* table, int port, std::set<std::string>& inodes) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode))
            continue;
        const auto colon = local.rfind(':');
        if (colon == std::string::npos)
            continue;
        try {
            // Port 5353 stands as 14E9 after the colon. The stored form, such as "socket:[4711]",
            // is the exact text of a descriptor's link, so the search can compare plain strings.
            if (std::stoi(local.substr(colon + 1), nullptr, 16) == port && inode != "0")
                inodes.insert("socket:[" + inode + "]");
        } catch (const std::exception&) {
            continue;
        }
    }
}

// Empty when the process ended before its name could be read; the caller then still reports a
// holder.
std::string commandName(const fs::path& process) {
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

} // namespace

std::optional<std::string> udpPortHolder(int port) {
    std::set<std::string> inodes;
    socketInodes("/proc/net/udp", port, inodes);
    socketInodes("/proc/net/udp6", port, inodes);
    if (inodes.empty())
        return std::nullopt;
    const std::string self = std::to_string(::getpid());
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        std::error_code unreadable; // another user's process, or one gone meanwhile
        // Where the directory cannot be opened, the iterator starts at its end and the search
        // moves on.
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
            std::error_code gone;
            const fs::path target = fs::read_symlink(fd.path(), gone);
            if (!gone && inodes.count(target.string()))
                return commandName(process.path());
        }
    }
    return std::nullopt;
}

} // namespace velmora
