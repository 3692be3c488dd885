// SPDX-License-Identifier: MIT
#pragma once

namespace corvana {

// Asks the X server for detectable auto-repeat: a held key then repeats as
// presses alone, and its one release comes when it is let go. Without it X
// sends a release and a press for every repeat, and Qt can tell such a pair
// from a tap only when both have arrived, so a held key sometimes acted at
// its first repeat, and a key tapped while another was held could count
// before it. Only this flag of the program's connection changes; Qt's own
// stay. Waits for no answer: where the server does not offer it, the key
// gate still tells repeat pairs apart. Does nothing off X11.
void useDetectableAutoRepeat();

}  // namespace corvana
