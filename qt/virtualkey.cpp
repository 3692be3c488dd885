// SPDX-License-Identifier: MIT
#include "virtualkey.h"

#include <QKeyEvent>

#include "keyentry.h"
#include "physicalkey.h"

namespace corvana::qt {
namespace {

constexpr std::uint16_t VkSpace = 32;
constexpr std::uint16_t VkA = 65;
constexpr std::uint16_t VkUnknown = 0;

std::uint16_t fromQtKey(const QKeyEvent &event) {
    const int key = event.key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        const auto digit = static_cast<std::uint16_t>(key - Qt::Key_0);
        return event.modifiers().testFlag(Qt::KeypadModifier) ? VkNumpad0 + digit : Vk0 + digit;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<std::uint16_t>(VkA + key - Qt::Key_A);
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VkReturn;
        case Qt::Key_Space:
            return VkSpace;
        default:
            return VkUnknown;
    }
}

// X11 and Wayland report the X keycode (evdev code + 8), which names the
// physical key whatever the layout and the modifiers.
std::uint16_t fromNative(const QKeyEvent &event) {
    // The digit row's keys "0" to "9", and the keypad's.
    static constexpr quint32 row[10] = {19, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    static constexpr quint32 pad[10] = {90, 87, 88, 89, 83, 84, 85, 79, 80, 81};
    const quint32 code = event.nativeScanCode();
    for (std::uint16_t d = 0; d < 10; ++d) {
        if (code == row[d]) return Vk0 + d;
        if (code == pad[d]) return VkNumpad0 + d;
    }
    if (code == 36 || code == 104) return VkReturn;
    return fromQtKey(event);
}

}  // namespace

std::uint16_t virtualKeyCode(const QKeyEvent &event) {
    // Synthesised events (tests, input methods) carry no native information.
    if (event.nativeScanCode() == 0 && event.nativeVirtualKey() == 0) return fromQtKey(event);
    return fromNative(event);
}

std::uint64_t physicalKey(const QKeyEvent &event) {
    return physicalKeyName(event.nativeScanCode(), static_cast<std::uint32_t>(event.key()));
}

}  // namespace corvana::qt
