#!/usr/bin/python3
"""The program's IF97 saturation properties against python3-iapws.

    if97_check.py --probe BUILD/vaultmix_probe [--count N]

Asks the probe for the five saturation properties of the if97 set at N
temperatures (default 1201) spread from 0.01 to 350 degrees C, both ends
included, and compares each with iapws.IAPWS97 on the saturation line
(saturated liquid, x = 0; saturated vapour, x = 1) to 1e-9 relative
(the liquid's energy, zero at the triple point, to 1e-6 J/kg below 1 kJ/kg).
Exit status 0 when all agree, 1 naming each one that does not, 77 when
python3-iapws is missing.
"""
import argparse
import subprocess
import sys

try:
    from iapws import IAPWS97
except ImportError:
    print("python3-iapws is not installed: nothing to compare with", file=sys.stderr)
    sys.exit(77)

TOLERANCE = 1e-9
NAMES = ("PSAT", "VLSAT", "VVSAT", "ULSAT", "UVSAT")
# The liquid's internal energy is zero at the triple point by definition
# and comes out as the difference of two terms of about 1e5 J/kg: below
# 1 kJ/kg a difference is taken relative to 1 kJ/kg (1e-6 J/kg), not to u.
FLOORS = (0.0, 0.0, 0.0, 1e3, 0.0)


def reference(t_celsius):
    """p in Pa, then v (m3/kg) and u (J/kg) of liquid and vapour."""
    liquid = IAPWS97(T=t_celsius + 273.15, x=0)
    vapour = IAPWS97(T=t_celsius + 273.15, x=1)
    return (liquid.P * 1e6, liquid.v, vapour.v, liquid.u * 1e3, vapour.u * 1e3)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe", required=True)
    ap.add_argument("--count", type=int, default=1201)
    args = ap.parse_args()
    temps = [0.01 + (350.0 - 0.01) * k / (args.count - 1) for k in range(args.count)]
    out = subprocess.run([args.probe, "--properties", "if97", "fits"] + [repr(t) for t in temps],
                         check=True, capture_output=True, text=True).stdout.split("\n")
    faults = 0
    worst = 0.0
    for t, line in zip(temps, out):
        ours = [float(x) for x in line.split()]
        if ours[0] != t:
            print(f"probe line for {t!r} reads {line!r}")
            return 1
        for name, floor, a, b in zip(NAMES, FLOORS, ours[1:], reference(t)):
            rel = abs(a - b) / max(abs(b), floor)
            worst = max(worst, rel)
            if not rel <= TOLERANCE:
                faults += 1
                print(f"{name}({t!r} C): ours {a!r}, iapws {b!r}, relative {rel:.3g}")
    if len([l for l in out if l]) != len(temps):
        print(f"the probe gave {len(out)} lines for {len(temps)} temperatures")
        return 1
    print(f"{len(temps)} temperatures, {len(temps) * len(NAMES)} values, "
          f"largest relative difference {worst:.3g}: {faults} beyond {TOLERANCE:g}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
