#!/usr/bin/env python3
"""Plots the demo's axes: position and velocity of every axis over time, from the CSV the demo
writes, with the demo's steps marked along the time axis.

    plot_axes.py axes.csv axes.png

The CSV has a header line `time_s,step,<axis>_position,<axis>_velocity,...`; each following
line is one sample.
"""
import csv
import sys

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402


def read(path):
    with open(path, newline="") as source:
        rows = list(csv.reader(source))
    header, samples = rows[0], rows[1:]
    times = [float(row[0]) for row in samples]
    steps = [row[1] for row in samples]
    columns = {name: [float(row[i]) for row in samples] for i, name in enumerate(header) if i >= 2}
    return times, steps, columns


def step_starts(times, steps):
    starts = []
    for i, name in enumerate(steps):
        if i == 0 or name != steps[i - 1]:
            starts.append((times[i], name))
    return starts


def main(csv_path, png_path):
    times, steps, columns = read(csv_path)
    axes_names = [name[: -len("_position")] for name in columns if name.endswith("_position")]
    figure, (position_plot, velocity_plot) = plt.subplots(
        2, 1, sharex=True, figsize=(14, 8), constrained_layout=True)
    for axis in axes_names:
        position_plot.plot(times, columns[axis + "_position"], label=axis)
        velocity_plot.plot(times, columns[axis + "_velocity"], label=axis)
    position_plot.set_ylabel("position (increments)")
    velocity_plot.set_ylabel("velocity (increments/s)")
    velocity_plot.set_xlabel("time (s)")
    position_plot.legend(loc="upper left")
    for start, name in step_starts(times, steps):
        for plot in (position_plot, velocity_plot):
            plot.axvline(start, color="0.85", linewidth=0.8, zorder=0)
        position_plot.annotate(name, xy=(start, 1.0), xycoords=("data", "axes fraction"),
                               xytext=(2, 2), textcoords="offset points", rotation=60,
                               fontsize=7, va="bottom", ha="left")
    for plot in (position_plot, velocity_plot):
        plot.grid(True, linewidth=0.3)
    figure.savefig(png_path, dpi=110)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
