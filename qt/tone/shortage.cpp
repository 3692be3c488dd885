// SPDX-License-Identifier: MIT
#include "shortage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace corvana::qt {

namespace {

// "Too many open files (EMFILE)"
std::string named(int error) {
    // strerrorname_np is a glibc extension that returns null for a number it does not know, which
    // then reads "(?)".
    const char *name = strerrorname_np(error);
    return std::string(std::strerror(error)) + " (" + (name ? name : "?") + ")";
}

// The soft limit in words, "16", or "" where there is none.
std::string limit(int resource, rlim_t unit) {
    rlimit value{};
    // A limit that cannot be read counts like no limit, so the callers leave that part out of
    // their message.
    if (::getrlimit(resource, &value) != 0 || value.rlim_cur == RLIM_INFINITY) return {};
    return std::to_string(value.rlim_cur / unit);
}

}  // namespace

std::string descriptorShortage(int count) {
    std::vector<int> opened;
    int error = 0;
    while (static_cast<int>(opened.size()) < count) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            break;
        }
        opened.push_back(fd);
    }
    const std::size_t free = opened.size();
    // Given back before the message is built. With 4 of 10 opened under a limit of 16 it reads "4
    // of the 10 file descriptors needed can be opened, under the process's limit of 16".
    for (const int fd : opened) ::close(fd);
    // Still 0 when every open succeeded. Other errors, such as a missing /dev/null, tell nothing
    // about the limits, so they count as room.
    if (error != EMFILE && error != ENFILE) return {};
    std::string why = named(error) + ": " + std::to_string(free) + " of the " +
                      std::to_string(count) + " file descriptors needed can be opened";
    // ENFILE is the whole system's table being full, where the process's own limit explains
    // nothing.
    if (error == EMFILE) {
        const std::string most = limit(RLIMIT_NOFILE, 1);
        if (!most.empty()) why += ", under the process's limit of " + most;
    }
    return why;
}

std::string addressSpaceShortage(std::size_t bytes) {
    // Address space alone: nothing is touched, so nothing is used.
    void *room =
        ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room != MAP_FAILED) {
        ::munmap(room, bytes);
        return {};
    }
    const int error = errno;
    // Other errors are no shortage: a length of 0, for one, fails with EINVAL.
    if (error != ENOMEM) return {};
    constexpr rlim_t MiB = 1024 * 1024;
    std::string why = named(error) + ": no room for " + std::to_string(bytes / MiB) +
                      " MiB more of address space";
    const std::string most = limit(RLIMIT_AS, MiB);
    if (!most.empty()) why += " under the process's limit of " + most + " MiB";
    return why;
}

}  // namespace corvana::qt
