#!/usr/bin/python3
# The first Monte Carlo cases of a study, computed apart from the program:
# the 64-bit Mersenne twister written out here, the seed mix of (seed,
# case index) and the uniform and normal transforms. It prints the C++ table
# that tests/sweep/study_test.cpp pins; with --check FILE it fails (status 1)
# when FILE does not hold that table, so the pinned figures cannot drift.
#   /usr/bin/python3 monte_carlo_cases.py [--check study_test.cpp]
import math
import sys

MASK = (1 << 64) - 1


class MT19937_64:
    N, M = 312, 156
    A = 0xB5026F5AA96619E9
    UPPER, LOWER = 0xFFFFFFFF80000000, 0x7FFFFFFF

    def __init__(self, seed):
        self.mt = [seed & MASK]
        for i in range(1, self.N):
            prev = self.mt[-1]
            self.mt.append((6364136223846793005 * (prev ^ (prev >> 62)) + i) & MASK)
        self.index = self.N

    def _twist(self):
        mt = self.mt
        for i in range(self.N):
            y = (mt[i] & self.UPPER) | (mt[(i + 1) % self.N] & self.LOWER)
            mt[i] = mt[(i + self.M) % self.N] ^ (y >> 1) ^ (self.A if y & 1 else 0)
        self.index = 0

    def __call__(self):
        if self.index >= self.N:
            self._twist()
        y = self.mt[self.index]
        self.index += 1
        y ^= (y >> 29) & 0x5555555555555555
        y ^= (y << 17) & 0x71D67FFFEDA60000
        y ^= (y << 37) & 0xFFF7EEE000000000
        y ^= y >> 43
        return y & MASK


def mix64(z):
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
    return z ^ (z >> 31)


def case_generator(seed, index):
    return MT19937_64(mix64((mix64(seed) + 0x9E3779B97F4A7C15 * (index + 1)) & MASK))


def uniform01(g):
    return float(g() >> 11) * 2.0 ** -53


def standard_normal(g):
    u1 = 1.0 - uniform01(g)
    u2 = uniform01(g)
    return math.sqrt(-2.0 * math.log(u1)) * math.cos(6.283185307179586 * u2)


# The study the table is made for: VPS=uniform:300:400 TCONT=normal:30:3,
# drawn in that order for each case.
SEEDS = (7, 42)
CASES = 4


def table():
    rows = []
    for seed in SEEDS:
        for index in range(CASES):
            g = case_generator(seed, index)
            vps = 300.0 + (400.0 - 300.0) * uniform01(g)
            tcont = 30.0 + 3.0 * standard_normal(g)
            rows.append(f"    {{{seed}, {index}, {vps!r}, {tcont!r}}},")
    return "\n".join(rows) + "\n"


def main():
    # The standard fixes the 10000th output of a default-seeded generator.
    g = MT19937_64(5489)
    for _ in range(9999):
        g()
    if g() != 9981545732273789042:
        sys.exit("monte_carlo_cases.py: the Mersenne twister here is wrong")
    text = table()
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        held = open(sys.argv[2], encoding="utf-8").read()
        if text not in held:
            sys.stderr.write(f"{sys.argv[2]} does not hold the table of the first cases:\n{text}")
            sys.exit(1)
        return
    if len(sys.argv) != 1:
        sys.exit("usage: monte_carlo_cases.py [--check FILE]")
    sys.stdout.write(text)


main()
