// SPDX-License-Identifier: MIT
#include "readerscharset.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

namespace corvana::qt {

// Compares the codeset of a temporary locale object with UTF-8.
Charset readersCharset() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (!locale) return Charset::Ascii;
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    // Freed only after the comparison, as the codeset string may belong to the locale.
    freelocale(locale);
    return utf8 ? Charset::Utf8 : Charset::Ascii;
}

}  // namespace corvana::qt
