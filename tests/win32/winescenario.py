# SPDX-License-Identifier: MIT
"""The desktop scenarios' test base (tests/desktop/scenario.py) on a Wine
desktop: the same steps and assertions, with the Windows program."""

import winedesk  # puts tests/desktop on the path
import scenario  # noqa: E402


class WineCase(scenario.DesktopCase):
    def open_desktop(self, width, height, sound):
        desk = winedesk.WineDesktop(sound=sound, width=width, height=height)
        desk.__enter__()
        self.addCleanup(desk.close)
        return desk
