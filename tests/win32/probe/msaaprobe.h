// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace corvana::probe {

// The answer to a request about the timer as assistive technology and the
// window manager's peers see it, as one line of JSON; empty for a line that
// is none of these:
//   "msaa"     the main window's object tree as a screen reader reads it
//              (AccessibleObjectFromWindow, AccessibleChildren): role, name,
//              value, description and states of the window and each child;
//   "presence" whether the main window is minimised or hidden, and which
//              window is in the foreground;
//   "listen"   starts hearing alerts (EVENT_SYSTEM_ALERT) and value changes
//              (EVENT_OBJECT_VALUECHANGE) from other processes;
//   "heard"    the alerts heard since the last "heard", each with the object
//              it names (AccessibleObjectFromEvent);
//   "changed"  the same for the value changes, since the last "changed".
std::string accessibilityAnswer(const std::string &request);

}  // namespace corvana::probe
