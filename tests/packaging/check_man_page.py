#!/usr/bin/env python3
"""Checks the manual page against the game's own --help: every option (--name) and every
command (beat-kitchen NAME ...) that --help names must be in the page.

Usage: check_man_page.py GAME MAN_PAGE [--leave-out OPTION]
(--leave-out drops the page's lines naming OPTION first: the test that the check catches a gap.)
"""
import re
import subprocess
import sys


def page_text(path):
    """The page's words as a reader sees them: roff's \\- as -, no font changes."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("\\-", "-")
    return re.sub(r"\\f[BIRP]", "", text)


def main():
    game, man = sys.argv[1], sys.argv[2]
    left_out = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--leave-out" else None
    run = subprocess.run([game, "--help"], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        sys.exit(f"check_man_page: {game} --help exited with {run.returncode}: {run.stderr}")
    options = sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", run.stdout)))
    commands = sorted(set(re.findall(r"^\s*beat-kitchen ([a-z]+)\b", run.stdout, re.M)))
    if len(options) < 10 or not commands:
        sys.exit(f"check_man_page: --help named only {options} and {commands}; is it the game's help?")
    text = page_text(man)
    if left_out:
        text = "\n".join(line for line in text.splitlines() if left_out not in line)
    missing = [o for o in options if not re.search(r"(?<![\w-])" + re.escape(o) + r"(?![\w-])", text)]
    missing += [f"beat-kitchen {c}" for c in commands if not re.search(r"\b" + c + r"\b", text)]
    if missing:
        sys.exit(f"check_man_page: {man} lacks what --help names: {', '.join(missing)}")
    print(f"{man}: all {len(options)} options and {len(commands)} commands of --help are documented")


if __name__ == "__main__":
    main()
