// SPDX-License-Identifier: MIT
#pragma once

class QCheckBox;

namespace corvana::qt {

// Wayland gives ordinary windows no layer above the others, so on its
// platform TOP changes nothing the user sees. Says so where the user looks
// for what a control does, its tooltip and its accessible description,
// without changing what the box shows or how the logic sets it.
void explainMissingTopLayer(QCheckBox &top);

}  // namespace corvana::qt
