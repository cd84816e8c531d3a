#!/usr/bin/env python3
"""Plots the demo's axes from the CSV the demo writes: position, velocity and torque of every
axis over time, with the demo's steps named along the top and the faults, resets and power
cycles marked on the axis they happened to; beside them the path of the interpolated step in
the plane of its two axes.

    plot_axes.py axes.csv axes.png

The CSV has a header line `time_s,step,event,<axis>_position,<axis>_velocity,<axis>_torque,...`;
each following line is one sample, `event` naming what happened to an axis since the sample
before (`node 1: a following error; node 1: reset`), or empty.
"""
import csv
import sys

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402

QUANTITIES = (("position", "position (increments)"),
              ("velocity", "velocity (increments/s)"),
              ("torque", "torque (per mille of rated)"))
# How each kind of event is marked on its axis' position: the word that names it in the CSV.
EVENT_MARKERS = (("reset", "reset", dict(marker="o", markerfacecolor="white")),
                 ("power cycle", "power cycle", dict(marker="^")),
                 ("", "fault", dict(marker="X", markeredgecolor="red")))
INTERPOLATED_STEP = "interpolated"
LABEL_FONT_SIZE = 8
LABEL_ROW_HEIGHT = 0.085  # of the position panel's height
LABEL_GAP_PIXELS = 6


def read(path):
    with open(path, newline="") as source:
        rows = list(csv.DictReader(source))
    times = [float(row["time_s"]) for row in rows]
    steps = [row["step"] for row in rows]
    events = [row.get("event", "") for row in rows]
    axes = [name[: -len("_position")] for name in rows[0] if name.endswith("_position")]
    columns = {(axis, quantity): [float(row[f"{axis}_{quantity}"]) for row in rows]
               for axis in axes for quantity, _ in QUANTITIES if f"{axis}_{quantity}" in rows[0]}
    return times, steps, events, axes, columns


def step_starts(times, steps):
    return [(times[i], name) for i, name in enumerate(steps) if i == 0 or name != steps[i - 1]]


def label_steps(figure, plot, starts):
    """Names each step at its start above the plot, each name on the lowest row where it
    overlaps no other."""
    renderer = figure.canvas.get_renderer()
    row_ends = []  # per row, the right edge in pixels of its last label
    for start, name in starts:
        label = plot.annotate(name, xy=(start, 1.0), xycoords=("data", "axes fraction"),
                              xytext=(2, 3), textcoords="offset points",
                              fontsize=LABEL_FONT_SIZE, va="bottom", ha="left")
        extent = label.get_window_extent(renderer)
        row = next((i for i, end in enumerate(row_ends) if extent.x0 > end + LABEL_GAP_PIXELS),
                   len(row_ends))
        if row == len(row_ends):
            row_ends.append(0.0)
        row_ends[row] = extent.x1
        label.xy = (start, 1.0 + row * LABEL_ROW_HEIGHT)
        plot.plot([start, start], [1.0, 1.0 + row * LABEL_ROW_HEIGHT + 0.02],
                  transform=plot.get_xaxis_transform(), color="0.6", linewidth=0.6,
                  clip_on=False)


def mark_events(plot, times, events, columns, colours):
    """Marks each event on the position of the axis it names, in that axis' colour."""
    shown = set()
    for i, cell in enumerate(events):
        for event in filter(None, (part.strip() for part in cell.split(";"))):
            axis = event.split(":")[0].replace(" ", "")
            if axis not in colours:
                continue
            for word, kind, style in EVENT_MARKERS:
                if word in event:
                    break
            plot.plot([times[i]], [columns[(axis, "position")][i]], linestyle="none",
                      markersize=9, color=colours[axis], zorder=5,
                      label=None if kind in shown else kind, **style)
            shown.add(kind)
    return shown


def plot_path(plot, times, steps, axes, columns, colours):
    """The interpolated step's path in the plane of the two axes that moved most in it."""
    rows = [i for i, name in enumerate(steps) if INTERPOLATED_STEP in name]
    if not rows:
        plot.set_visible(False)
        return
    def travel(axis):
        values = [columns[(axis, "position")][i] for i in rows]
        return max(values) - min(values)
    first, second = sorted(sorted(axes, key=travel, reverse=True)[:2], key=axes.index)
    xs = [columns[(first, "position")][i] for i in rows]
    ys = [columns[(second, "position")][i] for i in rows]
    plot.plot(xs, ys, color="0.2", linewidth=1.2)
    plot.plot([xs[0]], [ys[0]], "o", color="green", label="start")
    plot.plot([xs[-1]], [ys[-1]], "s", color="red", label="end")
    plot.set_xlabel(f"{first} position (increments)", color=colours[first])
    plot.set_ylabel(f"{second} position (increments)", color=colours[second])
    plot.set_title(f"{steps[rows[0]]}: the path of {first} and {second}", fontsize=9)
    plot.set_aspect("equal", adjustable="datalim")
    plot.grid(True, linewidth=0.3)
    plot.legend(loc="best", fontsize=8)


def main(csv_path, png_path):
    times, steps, events, axes, columns = read(csv_path)
    figure = plt.figure(figsize=(17, 10), constrained_layout=True)
    grid = figure.add_gridspec(len(QUANTITIES), 2, width_ratios=[3, 1])
    panels = []
    for row, (quantity, label) in enumerate(QUANTITIES):
        panel = figure.add_subplot(grid[row, 0], sharex=panels[0] if panels else None)
        for axis in axes:
            if (axis, quantity) in columns:
                panel.plot(times, columns[(axis, quantity)], label=axis, linewidth=1.1)
        panel.set_ylabel(label)
        panel.grid(True, linewidth=0.3)
        panels.append(panel)
    panels[-1].set_xlabel("time (s)")
    colours = {line.get_label(): line.get_color() for line in panels[0].get_lines()}
    starts = step_starts(times, steps)
    for start, _ in starts:
        for panel in panels:
            panel.axvline(start, color="0.85", linewidth=0.8, zorder=0)
    if mark_events(panels[0], times, events, columns, colours):
        panels[0].legend(loc="upper left", fontsize=8, ncol=2)
    else:
        panels[0].legend(loc="upper left", fontsize=8)
    for panel in panels[:-1]:
        panel.tick_params(labelbottom=False)
    plot_path(figure.add_subplot(grid[0:2, 1]), times, steps, axes, columns, colours)
    figure.canvas.draw()  # the layout first: the step names are placed by their drawn size
    label_steps(figure, panels[0], starts)
    figure.savefig(png_path, dpi=100)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
