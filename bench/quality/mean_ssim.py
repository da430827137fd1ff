#!/usr/bin/python3
"""Mean lightness SSIM of the results and of the baseline that score.py left in its --work folder.

    bench/quality/mean_ssim.py WORK

score.py prints the results' SSIM per picture but not the baseline's; the goal compares the means.
Same measure as score.py: SSIM on the S-CIELAB lightness at 48 pixels per degree.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../shared/picture-quality"))
from scielab import score  # noqa: E402


def main():
    work = sys.argv[1]
    names = sorted(f[:-4] for f in os.listdir(work) if f.endswith(".png") and "." not in f[:-4])
    ours, base = [], []
    for name in names:
        ref = os.path.join(work, name + ".png")
        result = os.path.join(work, name + ".result.bmp")
        if not os.path.exists(result):
            continue
        ours.append(score(ref, result, 48.0)[3])
        base.append(score(ref, os.path.join(work, name + ".baseline.png"), 48.0)[3])
        print("%-22s %7.4f %7.4f" % (name, ours[-1], base[-1]))
    print("mean lightness SSIM %.4f (baseline %.4f) over %d pictures" % (sum(ours) / len(ours), sum(base) / len(base), len(ours)))


if __name__ == "__main__":
    main()
