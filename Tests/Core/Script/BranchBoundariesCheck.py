#!/usr/bin/env python3
"""Checks that no branch in the script body runner's object file crosses or
ends on a 32-byte boundary (a compare or test that the processor fuses with
the conditional jump after it counts with the jump). Processors that work
around a jump erratum stop caching the decoded instructions of a 32-byte
window holding such a branch, and the runner's loop would then run from the
slower decoders wherever the linker happened to place it.

Arguments: objdump, then the object files of the core library (the runner's
is the one built from DecodedCode.cpp)."""
import re
import subprocess
import sys

BOUNDARY = 32


def fusible(mnemonic, operands):
    # A compare or test fuses with the jump after it unless it has both a
    # memory operand and an immediate, or reads relative to the instruction
    # pointer.
    if not re.match(r'(cmp|test)[bwlq]?$', mnemonic):
        return False
    return not (('(' in operands and '$' in operands) or '%rip' in operands)


def main():
    objdump, objects = sys.argv[1], [o for o in sys.argv[2:] if o.endswith('DecodedCode.cpp.o')]
    if len(objects) != 1:
        print('the runner\'s object file is not among the arguments')
        return 1
    text = subprocess.run([objdump, '-d', '-w', '--no-show-raw-insn', objects[0]], check=True,
                          capture_output=True, text=True).stdout
    sections = []
    for line in text.splitlines():
        if line.startswith('Disassembly of section '):
            sections.append([])
            continue
        m = re.match(r'\s+([0-9a-f]+):\s+(\S+)\s*([^#<]*)', line)
        if m and sections:
            sections[-1].append((int(m.group(1), 16), m.group(2), m.group(3).strip()))
    branches = 0
    bad = []
    for instructions in sections:
        for k, (offset, mnemonic, operands) in enumerate(instructions):
            if not re.match(r'(j|call|ret)', mnemonic):
                continue
            branches += 1
            end = instructions[k + 1][0] if k + 1 < len(instructions) else None
            if end is None:
                continue
            start = offset
            if mnemonic.startswith('j') and not mnemonic.startswith('jmp') and k > 0:
                previous = instructions[k - 1]
                if fusible(previous[1], previous[2]):
                    start = previous[0]
            if start // BOUNDARY != (end - 1) // BOUNDARY or end % BOUNDARY == 0:
                bad.append(f'{offset:#x}: {mnemonic} {operands}')
    if branches == 0:
        print('no branch found in the runner\'s object file')
        return 1
    for b in bad:
        print('crosses or ends on a 32-byte boundary:', b)
    print(f'{branches} branches, {len(bad)} crossing or ending on a 32-byte boundary')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
