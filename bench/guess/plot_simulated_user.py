#!/usr/bin/python3
"""Draws the simulated-user study's curves: the median distance of each method's incumbent to the
target, as a share of the start distance, against the sounds heard, with the interquartile range
shaded; one panel per judgement noise (columns) and edit setting (rows).

Usage: plot_simulated_user.py CURVES_CSV OUT_PNG
CURVES_CSV is the curves.csv that `guess_simulated_user --out DIR` writes. Needs python3-matplotlib.
"""

import csv
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def read_curves(path):
    curves = defaultdict(lambda: {"sounds": [], "median": [], "q25": [], "q75": []})
    for row in csv.DictReader(open(path, newline="")):
        key = (float(row["noise"]), int(row["edit_every"]), row["method"])
        curve = curves[key]
        curve["sounds"].append(int(row["sounds"]))
        for field in ("median", "q25", "q75"):
            curve[field].append(float(row[field]))
    return curves


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    curves = read_curves(sys.argv[1])
    noises = sorted({k[0] for k in curves})
    edits = sorted({k[1] for k in curves})
    methods = list(dict.fromkeys(k[2] for k in curves))
    colours = dict(zip(methods, plt.get_cmap("tab10").colors))

    figure, axes = plt.subplots(len(edits), len(noises), figsize=(4.2 * len(noises), 3.4 * len(edits)),
                                sharex=True, sharey=True, squeeze=False)
    for r, edit in enumerate(edits):
        for c, noise in enumerate(noises):
            ax = axes[r][c]
            for method in methods:
                curve = curves.get((noise, edit, method))
                if curve is None:
                    continue
                ax.plot(curve["sounds"], curve["median"], color=colours[method], label=method, linewidth=1.4)
                ax.fill_between(curve["sounds"], curve["q25"], curve["q75"], color=colours[method], alpha=0.12, linewidth=0)
            for level in (0.5, 0.25, 0.1):
                ax.axhline(level, color="grey", linewidth=0.6, linestyle=":")
            ax.set_ylim(0.0, 1.3)  # a noisy (1+1) strategy can end farther than it began
            ax.set_title(f"noise {noise * 100:g} %, " + (f"an edit every {edit} sounds" if edit > 0 else "no edits"), fontsize=9)
            if r == len(edits) - 1:
                ax.set_xlabel("sounds heard")
            if c == 0:
                ax.set_ylabel("incumbent distance / start")
    axes[0][0].legend(fontsize=7, loc="lower left")
    figure.tight_layout()
    figure.savefig(sys.argv[2], dpi=110)


if __name__ == "__main__":
    main()
