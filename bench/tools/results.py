# SPDX-License-Identifier: MIT
"""The measuring tools' common command line and their JSON record, which
report.py reads back."""

import argparse
import json


def parser(window=None):
    """--out (the record's path), and --window SECONDS if given a default."""
    ap = argparse.ArgumentParser()
    if window is not None:
        ap.add_argument("--window", type=float, default=window,
                        help="seconds each measurement watches")
    ap.add_argument("--out", required=True, help="where the JSON record goes")
    return ap


def save(path, out):
    with open(path, "w") as f:
        json.dump(out, f, indent=1)
