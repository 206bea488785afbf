"""The summary of a stress.sh run, printed and kept as summary.txt in its folder.

stress_report.py FOLDER CORES SECONDS

Every failed or skipped run is listed with the step its failure names, its message and the screenshot
it took (from the "FAIL in step" line the tests write); then, per test, its runs, passes, skips and
failures, and the load over its runs: the minimum, mean and maximum of the samples taken while any of
them ran. Exits 1 when a run failed or was skipped.
"""
import pathlib
import re
import statistics
import sys

FAILURE = re.compile(r'^FAIL in step "(?P<step>[^"]*)"(?P<rest>.*)$')
SCREENSHOT = re.compile(r"\(screen: (?P<path>[^)]*)\)")


def failure_of(log):
    """The step, message and screenshot of a failed run's first failure line, or what the log ends with."""
    lines = log.read_text(errors="replace").splitlines() if log.exists() else []
    for line in lines:
        match = FAILURE.match(line)
        if match:
            shot = SCREENSHOT.search(line)
            message = SCREENSHOT.sub("", match["rest"]).strip(" :")
            return match["step"], message, shot["path"] if shot else "none"
    return "?", (lines[-1] if lines else "empty log"), "none"


def load_samples(folder):
    samples = []
    for line in (folder / "load").read_text().splitlines():
        parts = line.split()
        if len(parts) == 2:
            samples.append((int(parts[0]), float(parts[1])))
    return samples


def main():
    folder, cores, seconds = pathlib.Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    results = []
    for path in sorted(folder.glob("*/run-*.result")):
        name, number, outcome, status, start, end = path.read_text().split()
        results.append(dict(name=name, number=int(number), outcome=outcome, status=int(status),
                            start=int(start), end=int(end), log=path.with_suffix(".log")))
    samples = load_samples(folder)
    report = []
    for result in sorted(results, key=lambda r: (r["name"], r["number"])):
        if result["outcome"] == "passed":
            continue
        step, message, shot = failure_of(result["log"])
        report.append(f"{result['outcome'].upper()} {result['name']} run {result['number']} (exit {result['status']}): "
                      f"step \"{step}\": {message}\n    screenshot: {shot}\n    log: {result['log']}")
    report.append("")
    report.append(f"{'test':28} {'runs':>4} {'pass':>4} {'skip':>4} {'fail':>4}   load min / mean / max")
    all_loads = []
    for name in sorted({r["name"] for r in results}):
        mine = [r for r in results if r["name"] == name]
        loads = [load for time, load in samples if any(r["start"] <= time <= r["end"] for r in mine)]
        all_loads += loads
        counts = [sum(r["outcome"] == outcome for r in mine) for outcome in ("passed", "skipped", "failed")]
        load_text = f"{min(loads):5.1f} / {statistics.mean(loads):5.1f} / {max(loads):5.1f}" if loads else "no samples"
        report.append(f"{name:28} {len(mine):4} {counts[0]:4} {counts[1]:4} {counts[2]:4}   {load_text}")
    loads = [load for _, load in samples]
    if loads:
        report.append(f"\nload over the whole run: min {min(loads):.1f}, mean {statistics.mean(loads):.1f}, "
                      f"max {max(loads):.1f} on {cores} cores; {seconds} s")
        if statistics.mean(loads) < 2 * cores:
            report.append(f"the mean load stayed below twice the cores ({2 * cores}): more lanes or build jobs")
    text = "\n".join(report)
    print(text)
    (folder / "summary.txt").write_text(text + "\n")
    sys.exit(1 if any(r["outcome"] != "passed" for r in results) else 0)


if __name__ == "__main__":
    main()
