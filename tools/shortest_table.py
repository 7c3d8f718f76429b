#!/usr/bin/python3
"""Writes the powers of ten that the shortest-form number writer multiplies by.

For each decimal exponent k from -324 to 292, 10^-k = beta * 2^r with
2^125 <= beta < 2^126; the table holds g = floor(beta) + 1 split into its high
and low 63 bits. Integer arithmetic throughout, so the table is exact.

    tools/shortest_table.py            prints the table
    tools/shortest_table.py --check F  exits 1 unless F holds exactly that
"""
import sys

K_MIN, K_MAX = -324, 292
MASK_63 = (1 << 63) - 1


def floor_log2_pow10(e):
    """floor(log2(10^e)), exactly."""
    if e >= 0:
        return (10 ** e).bit_length() - 1
    # 10^e = 1 / 10^-e: the largest r with 2^r <= 1/10^-e
    d = 10 ** -e
    r = -(d.bit_length() - 1)
    return r if (1 << -r) == d else r - 1


def entry(k):
    e = -k
    shift = 125 - floor_log2_pow10(e)
    if e >= 0:
        num, den = 10 ** e, 1
    else:
        num, den = 1, 10 ** -e
    if shift >= 0:
        num <<= shift
    else:
        den <<= -shift
    g = num // den + 1
    assert 1 << 125 < g <= 1 << 126
    # the writer's own estimate of floor(log2(10^e)) must agree
    assert (e * 913124641741) >> 38 == floor_log2_pow10(e), e
    return g >> 63, g & MASK_63


def table():
    lines = ["// Written by tools/shortest_table.py: g = floor(10^-k 2^(125 - floor(log2 10^-k))) + 1",
             "// as {g >> 63, g & (2^63 - 1)} for k = %d ... %d." % (K_MIN, K_MAX)]
    for k in range(K_MIN, K_MAX + 1):
        hi, lo = entry(k)
        lines.append("{0x%016xull, 0x%016xull},  // %d" % (hi, lo, k))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    text = table()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2]) as f:
            current = f.read()
        if current != text:
            sys.stderr.write("%s is not what tools/shortest_table.py writes\n" % sys.argv[2])
            sys.exit(1)
        sys.exit(0)
    sys.stdout.write(text)
