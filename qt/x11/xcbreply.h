// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <memory>

namespace corvana::qt {

// An xcb reply, which the caller owns and frees with free().
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

}  // namespace corvana::qt
