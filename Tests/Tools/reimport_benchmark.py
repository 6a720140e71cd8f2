#!/usr/bin/env python3
"""Times `mrvtool import` of an edited model over the version installed before,
with the user's rows to hand over: what a person meets after editing a large
model in a modelling program and importing it again under the same id.

The model: --objects objects under --names names (so each name is repeated),
--triangles triangles each, one OBJ file. The installed version carries a note
and a bookmark on every structure and --views saved views, each hiding and
selecting some structures. The edited model adds one object at the start under
the first name, which shifts the ids of that name's other objects.

Each run starts from the same installed folder, copied back untimed; the median
of --runs runs is printed, in seconds of the clock and of processor time (which
another load of the machine disturbs less). With --baseline, runs of that
mrvtool alternate with those of --mrvtool, so that both meet the same load, and
the ratio of the medians is printed too.

    python3 Tests/Tools/reimport_benchmark.py --mrvtool build/release/bin/mrvtool --work /tmp/reimport \
        --baseline /tmp/before/bin/mrvtool
"""

import argparse
import json
import os
import resource
import shutil
import sqlite3
import statistics
import subprocess
import sys
import time


def grid(columns, rows, x, z, first):
    """A flat grid of columns x rows quads at (x, z), its vertex numbers from `first`."""
    lines = []
    for j in range(rows + 1):
        for i in range(columns + 1):
            lines.append(f"v {x + i * 0.1:.3f} {j * 0.1:.3f} {z:.3f}")
    for j in range(rows):
        for i in range(columns):
            a = first + j * (columns + 1) + i
            b, c, d = a + 1, a + columns + 2, a + columns + 1
            lines.append(f"f {a} {b} {c}")
            lines.append(f"f {a} {c} {d}")
    return lines, (columns + 1) * (rows + 1)


def write_model(path, names, triangles, added_first):
    quads = triangles // 2
    columns = 25
    rows = max(1, quads // columns)
    vertex = 1
    with open(path, "w") as out:
        for index, name in enumerate(([names[0]] if added_first else []) + names):
            # The added object is wider, so its shape is its own.
            lines, count = grid(columns + (1 if added_first and index == 0 else 0), rows, index * 3.0,
                                (index % 7) * 0.5, vertex)
            out.write(f"o {name}\n" + "\n".join(lines) + "\n")
            vertex += count


def tool(mrvtool, env, *words):
    return subprocess.run([mrvtool, *words], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, check=True)


def add_user_rows(database, views):
    db = sqlite3.connect(database)
    ids = [row[0] for row in db.execute("SELECT concept_id FROM structures ORDER BY rowid")]
    with db:
        for number, concept in enumerate(ids):
            db.execute("INSERT INTO notes VALUES (?, ?, ?)", (concept, f"nota {number}", number))
            db.execute("INSERT INTO bookmarks VALUES (?, ?)", (concept, number))
        for view in range(views):
            chosen = ids[view::max(1, len(ids) // 20)][:20]
            payload = json.dumps({"hiddenStructures": chosen, "isolatedStructures": [], "selected": chosen[:3]},
                                 separators=(",", ":"), sort_keys=True)
            db.execute("INSERT INTO saved_views(name, payload, created_at) VALUES (?, ?, ?)",
                       (f"vista {view}", payload, view))
    db.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mrvtool", required=True)
    parser.add_argument("--baseline", help="another mrvtool, whose runs alternate with those of --mrvtool")
    parser.add_argument("--work", required=True, help="a folder of its own; its contents are replaced")
    parser.add_argument("--objects", type=int, default=2000)
    parser.add_argument("--names", type=int, default=400)
    parser.add_argument("--triangles", type=int, default=2000)
    parser.add_argument("--views", type=int, default=100)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    home = os.path.join(work, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"))
    names = [f"Oggetto {i % args.names}" for i in range(args.objects)]
    original, edited = os.path.join(work, "originale.obj"), os.path.join(work, "modificato.obj")
    if not os.path.exists(original):
        write_model(original, names, args.triangles, False)
        write_model(edited, names, args.triangles, True)
    importing = ["import", "--id", "ripetuto", "--name", "Ripetuto", "--license", "CC0", "--attribution", "io",
                 "--input"]
    tool(args.mrvtool, env, *importing, original)
    folder = os.path.join(home, "data", "Morvena", "datasets", "ripetuto")
    add_user_rows(os.path.join(folder, "anatomy.sqlite"), args.views)
    pristine = os.path.join(work, "installato")
    shutil.rmtree(pristine, ignore_errors=True)
    shutil.copytree(folder, pristine)

    tools = [args.mrvtool] + ([args.baseline] if args.baseline else [])
    seconds = {tool_path: [] for tool_path in tools}
    processor = {tool_path: [] for tool_path in tools}
    for _ in range(args.runs):
        for tool_path in tools:
            shutil.rmtree(folder)
            shutil.copytree(pristine, folder)
            used = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.monotonic()
            tool(tool_path, env, *importing, edited)
            seconds[tool_path].append(time.monotonic() - start)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            processor[tool_path].append(after.ru_utime + after.ru_stime - used.ru_utime - used.ru_stime)
    for tool_path in tools:
        print(f"{tool_path}: median {statistics.median(seconds[tool_path]):.3f} s, processor "
              f"{statistics.median(processor[tool_path]):.3f} s, of {args.runs} runs: "
              + " ".join(f"{s:.3f}" for s in seconds[tool_path]))
    if args.baseline:
        ratio = statistics.median(seconds[args.mrvtool]) / statistics.median(seconds[args.baseline])
        cpu = statistics.median(processor[args.mrvtool]) / statistics.median(processor[args.baseline])
        print(f"ratio to the baseline: {ratio:.3f} of the clock, {cpu:.3f} of processor time")

if __name__ == "__main__":
    sys.exit(main())
