#!/usr/bin/env python3
"""Start-up and idle cost of the game beside a bare SDL program, under a virtual X server.

Run by hand from the project (after building):
    python3 bench/startup.py [--build build] [--runs 5] [--idle 10] [GAME_DIR ...]

Each GAME_DIR (default: BUILD/game) is copied to a temporary folder and started there without a
settings file, alternating in every run with bench's Barewindow, which opens a window with the
renderer flags of the game's window, uploads one frame to a streaming texture and presents it,
then goes on presenting at 60 Hz. Both append the monotonic time of their first presented frames
to the file named by LMV_FRAME_LOG. The game's first frame is the black one its title clears to
before it loads its pictures; its second is the first frame the title draws: "title frame" below.
After the first frames and a pause for the rest of the start-up (the sound font) to settle, the
process's CPU time over --idle seconds gives its idle cost in percent of one core, and
/proc/PID/task its threads. Medians of the runs are printed side by side.

The game gives software GL fewer rasterizer threads than the one a core it starts by default.
So that its idle cost can also be set beside a bare program doing the same, each run ends with
the bare program again, given as many threads as the last game in that run had.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
SETTLE_SECONDS = 3.0
START_TIMEOUT_SECONDS = 30.0


def cpu_ticks(pid, tid=None):
    path = f"/proc/{pid}/stat" if tid is None else f"/proc/{pid}/task/{tid}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime, the 14th and 15th fields of the line.
    return int(fields[11]) + int(fields[12])


def frame_times(log):
    try:
        with open(log) as f:
            return [int(line) for line in f.read().split()]
    except (OSError, ValueError):
        return []


def gl_threads(pid):
    count = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                count += f.read().startswith("llvmpipe")
        except OSError:
            pass
    return count


def run_once(name, command, cwd, frames, idle_seconds, log, extra_env=None):
    if os.path.exists(log):
        os.remove(log)
    settings = os.path.join(cwd, "user", "config.ini")
    if os.path.exists(settings):
        os.remove(settings)
    env = dict(os.environ, LMV_FRAME_LOG=log, **(extra_env or {}))
    start = time.monotonic_ns() // 1000
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    result = {"name": name}
    try:
        deadline = time.monotonic() + START_TIMEOUT_SECONDS
        times = []
        while len(times) < frames and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.002)
            times = frame_times(log)
        if len(times) < frames:
            raise RuntimeError(f"{name}: no frame after {START_TIMEOUT_SECONDS} s (exit {process.poll()})")
        result["first"] = (times[0] - start) / 1000.0
        result["title"] = (times[frames - 1] - start) / 1000.0 if frames > 1 else None
        if idle_seconds > 0:
            time.sleep(SETTLE_SECONDS)
            pid = process.pid
            before, main_before, wall_before = cpu_ticks(pid), cpu_ticks(pid, pid), time.monotonic()
            time.sleep(idle_seconds)
            after, main_after, wall_after = cpu_ticks(pid), cpu_ticks(pid, pid), time.monotonic()
            wall = wall_after - wall_before
            result["cpu"] = 100.0 * (after - before) / CLOCK_TICKS / wall
            result["main"] = 100.0 * (main_after - main_before) / CLOCK_TICKS / wall
            result["threads"] = len(os.listdir(f"/proc/{pid}/task"))
            result["gl_threads"] = gl_threads(pid)
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    return result


def median_text(values, digits=1):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    return f"{statistics.median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--idle", type=float, default=10.0, help="seconds of idle measure a run; 0: none")
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("games", nargs="*")
    args = parser.parse_args()

    if not args.inner:
        if not shutil.which("xvfb-run"):
            sys.exit("startup: xvfb-run is missing (scripts/install-deps.sh installs it)")
        command = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", sys.executable, os.path.abspath(__file__),
                   "--inner"] + sys.argv[1:]
        sys.exit(subprocess.call(command))

    bare = os.path.abspath(os.path.join(args.build, "bench", "Barewindow"))
    games = args.games or [os.path.join(args.build, "game")]
    for path in [bare] + [os.path.join(g, "lmv_sht") for g in games]:
        if not os.access(path, os.X_OK):
            sys.exit(f"startup: no executable {path}")

    work = tempfile.mkdtemp(prefix="lmv_startup_")
    try:
        # The bare program presents at 60 Hz throughout, for the idle measure.
        programs = [("bare SDL", [bare, "--60hz"], work, 1)]
        for i, game in enumerate(games):
            copy = os.path.join(work, f"game{i}")
            shutil.copytree(game, copy, symlinks=True)
            programs.append((game, ["./lmv_sht"], copy, 2))
        log = os.path.join(work, "frames.log")
        results = {name: [] for name, _, _, _ in programs}
        like_game = "bare SDL, game's GL threads"
        for run in range(args.runs):
            threads = None
            runs = list(programs)
            if args.idle > 0:
                runs.append((like_game, [bare, "--60hz"], work, 1))
            for name, command, cwd, frames in runs:
                extra = {}
                if name == like_game:
                    if not threads or os.environ.get("LP_NUM_THREADS"):
                        continue
                    extra = {"LP_NUM_THREADS": str(threads)}
                r = run_once(name, command, cwd, frames, args.idle, log, extra)
                if name not in ("bare SDL", like_game):
                    threads = r.get("gl_threads")
                results.setdefault(name, []).append(r)
                parts = [f"run {run + 1} {name}: first frame {r['first']:.1f} ms"]
                if r["title"] is not None:
                    parts.append(f"title frame {r['title']:.1f} ms")
                if "cpu" in r:
                    parts.append(f"idle CPU {r['cpu']:.1f} % (main thread {r['main']:.1f} %), {r['threads']} threads"
                                 f" ({r['gl_threads']} software GL)")
                print(", ".join(parts), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print()
    print(f"medians of {args.runs} alternating runs (min-max)")
    header = f"{'program':<24} {'first frame ms':>22} {'title frame ms':>22} {'idle CPU %':>20} {'main thread %':>20} threads"
    print(header)
    for name, rows in results.items():
        print(f"{name:<24} {median_text([r['first'] for r in rows]):>22} {median_text([r['title'] for r in rows]):>22} "
              f"{median_text([r.get('cpu') for r in rows]):>20} {median_text([r.get('main') for r in rows]):>20} "
              f"{median_text([r.get('threads') for r in rows], 0)}")
    bare_first = statistics.median(r["first"] for r in results["bare SDL"])
    bare_cpu = [r.get("cpu") for r in results["bare SDL"] if r.get("cpu") is not None]
    like_cpu = [r.get("cpu") for r in results.get(like_game, []) if r.get("cpu") is not None]
    for name, rows in list(results.items())[1:]:
        if name == like_game:
            continue
        title = statistics.median(r["title"] for r in rows)
        line = f"{name}: title frame / bare first frame = {title / bare_first:.2f} (check: within 1.5)"
        cpu = [r.get("cpu") for r in rows if r.get("cpu") is not None]
        if cpu and bare_cpu:
            line += (f"; idle CPU - bare at 60 Hz = {statistics.median(cpu) - statistics.median(bare_cpu):+.1f} points"
                     " (check: at most +5)")
        if cpu and like_cpu:
            line += f"; idle CPU - bare with the game's GL threads = {statistics.median(cpu) - statistics.median(like_cpu):+.1f} points"
        print(line)


if __name__ == "__main__":
    main()
