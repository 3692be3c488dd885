# SPDX-License-Identifier: MIT
"""What the desktop tests, the Wine tests and the benchmark share: a private X
desktop, the program on it, and the readers of its widgets, pixels and sound.
`tests/` on PYTHONPATH makes it importable; CTest and bench/run.sh set that."""
