#!/usr/bin/python3
"""vaultmix-sweep --solve against the IAPWS-95 reference balance.

    solve_reference.py SWEEP_BINARY SOURCE_DIR [SWEEP OPTIONS...]

Solves the textbook deck's free volume VCONT for a final pressure of
0.45 MPa with vaultmix-sweep, and the same question with the reference
balance of the accuracy study (validation/reference.py: IAPWS-95 saturated
properties, the same air model and deck values) by scipy's brentq over the
volume. Exits 0 when the two volumes agree within 0.1 %, 1 when not, 77
when python3-iapws or python3-scipy is missing.
"""
import os
import subprocess
import sys

TARGET = 4.5e5        # Pa
TOLERANCE = 1e-3      # relative, on VCONT


def main():
    sweep, source = sys.argv[1], sys.argv[2]
    sys.path.insert(0, os.path.join(source, "validation"))
    sys.dont_write_bytecode = True  # nothing written into the source tree
    try:
        import reference
        from scipy.optimize import brentq
    except ImportError as e:
        print(f"solve_reference.py: skipped: {e} (install python3-iapws and python3-scipy)", file=sys.stderr)
        return 77

    deck_path = os.path.join(source, "examples", "textbook", "vaultmix.dat")
    out = subprocess.run([sweep, "--solve", "VCONT", "--target", f"PTFIN={TARGET!r}"] + sys.argv[3:] +
                         [deck_path], check=True, capture_output=True, text=True, timeout=300).stdout.splitlines()
    header, row = out[0].split(","), out[1].split(",")
    cells = dict(zip(header, row))
    if cells["solution"] != "exact":
        print(f"solve_reference.py: solution {cells['solution']}, expected exact", file=sys.stderr)
        return 1
    ours = float(cells["VCONT"])
    deck = tuple(float(cells[k]) for k in ("VCONT", "PCONT", "TCONT", "TREFK", "VPS", "VSPPS", "UPS"))

    _, pcont, tcont, trefk, vps, vspps, ups = deck

    def excess(vcont):
        family = reference.Family(vcont, pcont, tcont, trefk, vspps, ups)
        return float(family.final_state(vps, family.solve(vps, 5.0, 300.0))[1]) - TARGET

    reference = brentq(excess, 0.5 * ours, 2.0 * ours, xtol=1e-6, rtol=1e-12)
    difference = (ours - reference) / reference
    print(f"VCONT for PTFIN = {TARGET:g} Pa: vaultmix-sweep {ours:.2f} m3, "
          f"IAPWS-95 reference {reference:.2f} m3, difference {100 * difference:+.4f} %")
    return 0 if abs(difference) <= TOLERANCE else 1


if __name__ == "__main__":
    sys.exit(main())
