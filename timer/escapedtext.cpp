// SPDX-License-Identifier: MIT
#include "escapedtext.h"

#include <cstdint>

namespace corvana {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` (no
// overlong form, no surrogate, nothing past U+10FFFF) and its code point,
// or 0 when there is none.
std::size_t decode(std::string_view text, char32_t &code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, code = lead & 0x1f, min = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, code = lead & 0x0f, min = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return length;
}

// Characters that show nothing, or change how the text around them reads:
// C1 controls, Unicode's format characters (bidirectional overrides, zero
// widths), its spaces and separators beyond ASCII's, private use and
// noncharacters.
bool invisible(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range Ranges[] = {
        {0x80, 0xa0},       {0xad, 0xad},       {0x34f, 0x34f},      {0x600, 0x605},
        {0x61c, 0x61c},     {0x6dd, 0x6dd},     {0x70f, 0x70f},      {0x8e2, 0x8e2},
        {0x115f, 0x1160},   {0x1680, 0x1680},   {0x180b, 0x180f},    {0x2000, 0x200f},
        {0x2028, 0x202f},   {0x205f, 0x206f},   {0x3000, 0x3000},    {0x3164, 0x3164},
        {0xe000, 0xf8ff},   {0xfdd0, 0xfdef},   {0xfe00, 0xfe0f},    {0xfeff, 0xfeff},
        {0xffa0, 0xffa0},   {0xfff0, 0xfffb},   {0x110bd, 0x110bd},  {0x1bca0, 0x1bca3},
        {0x1d173, 0x1d17a}, {0xe0000, 0xe0fff}, {0xf0000, 0x10ffff},
    };
    if ((c & 0xfffe) == 0xfffe) return true;  // the last two of every plane
    for (const Range &r : Ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

}  // namespace

std::string escaped(std::string_view text, Charset charset, std::size_t max) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string shown;
    std::size_t i = 0;
    while (i < text.size() && shown.size() < max) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += static_cast<char>(c);
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length =
            charset == Charset::Utf8 && c >= 0x80 ? decode(text.substr(i), code) : 0;
        if (length > 0 && !invisible(code)) {
            shown.append(text.substr(i, length));
            i += length;
            continue;
        }
        // Every byte of a sequence that is not shown, so none of it is left
        // to combine with what follows.
        for (const std::size_t end = i + (length > 0 ? length : 1); i < end; ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            shown += "\\x";
            shown += Hex[b >> 4];
            shown += Hex[b & 0xf];
        }
    }
    if (i < text.size()) shown += "...";
    return shown;
}

}  // namespace corvana
