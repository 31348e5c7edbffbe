"""The README and the manuals in docs/ against the examples they quote.

Every fenced block is closed before the next one opens (a fence left open
turns the prose after it into code and the code into prose). A plain block
that shows a report with `$ less FILE` quotes lines of the example FILE, and
a plain block that begins with a report heading (`* ...`) quotes lines of one
of the examples' reports: each line of them, but for `$` commands and `...`,
is a line of that report as the examples hold it, so that an excerpt cannot
outlive a change of the report's columns or numbers.

Usage: check_docs.py SOURCE_DIR
"""
import pathlib
import re
import sys


def blocks(path):
    """(line number of the opening fence, info string, lines) of each block;
    a fault if a fence opens inside a block or a block is never closed."""
    faults, out, current = [], [], None
    for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        if not line.startswith("```"):
            if current is not None:
                current[2].append(line)
            continue
        info = line[3:].strip()
        if current is None:
            current = (number, info, [])
        elif info:
            faults.append(f"{path.name}:{number}: a fence with `{info}` inside the block opened at line {current[0]}")
        else:
            out.append(current)
            current = None
    if current is not None:
        faults.append(f"{path.name}:{current[0]}: the block opened here is never closed")
    return out, faults


def report_lines(path):
    return {line.rstrip() for line in path.read_bytes().decode("utf-8", "replace").replace("\r", "").split("\n")}


def main():
    source = pathlib.Path(sys.argv[1])
    examples = sorted(p for p in (source / "examples").glob("*/*") if p.suffix == ".out")
    every = set().union(*(report_lines(p) for p in examples))
    faults = []
    for doc in [source / "README.md", *sorted((source / "docs").glob("*.md"))]:
        found, fence_faults = blocks(doc)
        faults += fence_faults
        for start, info, lines in found:
            if info:
                continue
            shown = [re.match(r"\$ less (\S+)", line) for line in lines]
            names = [m.group(1) for m in shown if m]
            if names:
                files = [p for p in examples if p.name == names[0]]
                if not files:
                    faults.append(f"{doc.name}:{start}: no example report {names[0]}")
                    continue
                quoted = report_lines(files[0])
            elif lines and lines[0].startswith("* "):
                quoted = every
            else:
                continue
            for offset, line in enumerate(lines, start + 1):
                if line.startswith("$") or line.strip() in ("", "..."):
                    continue
                if line.rstrip() not in quoted:
                    faults.append(f"{doc.name}:{offset}: not a line of the report it quotes: {line[:100]}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
