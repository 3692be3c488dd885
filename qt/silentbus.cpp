// SPDX-License-Identifier: MIT
#include "silentbus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace corvana::qt {

namespace {

using Clock = std::chrono::steady_clock;

// What the bus addresses are sent to: a transport libdbus does not know,
// which it refuses without trying anything (an unset address would start a
// bus of its own through X).
constexpr const char *Nowhere = "corvana-timer-silent-bus:";

// Where a socket of one of the bus's addresses is: "unix:path=..." or
// "unix:abstract=...", escaped as D-Bus escapes addresses (%XX).
struct UnixSocket {
    std::string path;
    bool abstract = false;
};

std::string unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size() &&
            std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(value.substr(i + 1, 2)), nullptr, 16));
            i += 2;
            continue;
        }
        out += value[i];
    }
    return out;
}

// nullopt for an address of another transport (tcp, unixexec, a launcher),
// which is not asked here.
std::optional<UnixSocket> unixSocket(std::string_view address) {
    constexpr std::string_view Unix = "unix:";
    if (!address.starts_with(Unix)) return std::nullopt;
    address.remove_prefix(Unix.size());
    while (!address.empty()) {
        const std::size_t comma = address.find(',');
        const std::string_view pair = address.substr(0, comma);
        for (const auto &[key, abstract] : {std::pair{std::string_view("path="), false},
                                            std::pair{std::string_view("abstract="), true}})
            if (pair.starts_with(key))
                return UnixSocket{unescape(pair.substr(key.size())), abstract};
        if (comma == std::string_view::npos) break;
        address.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

enum class Answer { Given, Refused, None };

// A question put to one address: the connection, while its answer is
// awaited, or the answer already known.
struct Asked {
    int fd = -1;
    Answer answer = Answer::Refused;
};

// Connects and opens the authentication, as every client does first: any
// line back, even a refusal, shows a bus that answers.
Asked put(const UnixSocket &where) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = where.abstract ? 1 : 0;
    if (where.path.size() + offset >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path + offset, where.path.data(), where.path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               where.path.size() + (where.abstract ? 0 : 1));
    // Without blocking: a bus that has stopped taking connections leaves them
    // waiting in its queue, and once that is full a blocking connect waits
    // for ever, as libdbus's would.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return {};
    // The credentials byte, then an authentication with no mechanism: the
    // bus answers with the mechanisms it offers.
    static constexpr char Hello[] = "\0AUTH\r\n";
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        const Answer answer = errno == EAGAIN ? Answer::None : Answer::Refused;
        ::close(fd);
        return {-1, answer};
    }
    if (::send(fd, Hello, sizeof Hello - 1, MSG_NOSIGNAL) != sizeof Hello - 1) {
        ::close(fd);
        return {};
    }
    return {fd, Answer::None};
}

Answer await(const Asked &asked, Clock::time_point deadline) {
    if (asked.fd < 0) return asked.answer;
    Answer answer = Answer::None;
    pollfd readable{asked.fd, POLLIN, 0};
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0) {
            char line[64];
            answer = ::recv(asked.fd, line, sizeof line, 0) > 0 ? Answer::Given : Answer::Refused;
        }
        break;
    }
    ::close(asked.fd);
    return answer;
}

const char *sessionBusAddresses() {
    const char *value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return value && *value ? value : nullptr;
}

}  // namespace

SilentBusProbe::SilentBusProbe() {
    const char *addresses = sessionBusAddresses();
    if (!addresses) return;
    const std::string_view all = addresses;
    if (const auto where = unixSocket(all.substr(0, all.find(';')))) {
        const Asked asked = put(*where);
        m_firstFd = asked.fd;
        m_firstAnswer = static_cast<int>(asked.answer);
    }
}

SilentBusProbe::~SilentBusProbe() {
    if (m_firstFd >= 0) ::close(m_firstFd);
}

std::string SilentBusProbe::avoid(std::chrono::milliseconds patience) {
    const char *value = sessionBusAddresses();
    if (!value) return {};
    const std::string addresses = value;
    const auto deadline = Clock::now() + patience;
    // libdbus takes the first address that connects, as here.
    std::string_view rest = addresses;
    for (bool first = true;; first = false) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view address = rest.substr(0, semicolon);
        const auto where = unixSocket(address);
        if (!where) return {};
        // The first was asked as this began.
        const Asked asked =
            first ? Asked{std::exchange(m_firstFd, -1), static_cast<Answer>(m_firstAnswer)}
                  : put(*where);
        switch (await(asked, deadline)) {
            case Answer::Given:
                return {};
            case Answer::Refused:
                break;
            case Answer::None:
                ::setenv("DBUS_SESSION_BUS_ADDRESS", Nowhere, 1);
                // Qt's bridge goes to this address without asking the session bus.
                ::setenv("AT_SPI_BUS_ADDRESS", Nowhere, 1);
                // GTK's, which GNOME's platform theme brings along, would say
                // the same again.
                ::setenv("NO_AT_BRIDGE", "1", 1);
                char waited[32];
                std::snprintf(waited, sizeof waited, "%g s",
                              std::chrono::duration<double>(patience).count());
                return "the screen-reader bridge and the alarm's notification are off: the "
                       "session bus (" +
                       std::string(address) + ") did not answer in " + waited;
        }
        if (semicolon == std::string_view::npos) return {};
        rest.remove_prefix(semicolon + 1);
    }
}

}  // namespace corvana::qt
