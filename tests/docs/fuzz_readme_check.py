"""The fuzz README against the fuzz folder: every libFuzzer target (a NAME.cmake that calls
pella_add_fuzzer) has a row in the README's table of targets and a seeds/NAME folder with at least
one input, and the table names no target that does not exist.

  fuzz_readme_check.py FUZZ_DIR

Exits 0 when they agree, 1 with what differs."""

import glob
import os
import re
import sys


def main(fuzz_dir):
    targets = set()
    for path in glob.glob(os.path.join(fuzz_dir, "*.cmake")):
        text = open(path).read()
        targets |= set(re.findall(r"^\s*pella_add_fuzzer\(\s*(\w+)", text, re.M))
    readme = open(os.path.join(fuzz_dir, "README.md")).read()
    section = readme.split("## Targets", 1)[1].split("\n## ", 1)[0]
    listed = set(re.findall(r"^\| (\w+) \|", section, re.M)) - {"Target"}
    faults = ["%s: no row in README.md's table of targets" % t for t in sorted(targets - listed)]
    faults += ["%s: listed in README.md but no target" % t for t in sorted(listed - targets)]
    for target in sorted(targets):
        seeds = os.path.join(fuzz_dir, "seeds", target)
        if not os.path.isdir(seeds) or not os.listdir(seeds):
            faults.append("%s: no seeds in seeds/%s" % (target, target))
    if not targets:
        faults.append("no fuzz targets found in " + fuzz_dir)
    for fault in faults:
        print(fault)
    print("%d targets, %d faults" % (len(targets), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
