#!/usr/bin/python3
"""Figures of the shared live map, against 100 simulated readers over loopback TCP, with the
program run unattended (--headless --web 127.0.0.1:0) and pages in Debian's chromium (headless,
through selenium):

  latency  report sent -> box value and colour on the page, 100 readers x 10/s   target p99 <= 50 ms
  cpu      the program's extra CPU with 5 pages open, 100 readers x 100/s        target <= 5 % of a core
  memory   pages connecting and leaving every few seconds (default 60 min)       target RSS growth < 2 MB

usage: bench_share.py PROGRAM READER_SIM FLOORPLAN.jpg [--seconds S] [--minutes M] [--only latency|cpu|memory]
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
sys.argv, _args = sys.argv[:1], sys.argv[1:]
import browser_share as page  # noqa: E402  (the browser set-up and helpers of the browser test)

TAG1 = page.TAG1
READERS = 100
TICKS = os.sysconf("SC_CLK_TCK")
PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_mb(pid):
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * PAGE_SIZE / 1e6


class Run:
    """Simulated readers, a layout for them, and the program running it with the map shared."""

    def __init__(self, folder, program, sim, floorplan, rate):
        self.report_log = os.path.join(folder, "reports-%d.log" % rate)
        args = [sim, "--signal-sequence", "--report-log", self.report_log]
        for _ in range(READERS):
            args += ["--reader", "model=QL,tcp=0,address=127.0.0.1,tag=%s:180:%d" % (TAG1, rate)]
        self.sim = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        ready = self.sim.stdout.readline().split()
        assert ready and ready[0] == "READY", ready
        shutil.copy(floorplan, os.path.join(folder, "floorplan.jpg"))
        layout = os.path.join(folder, "bench.ini")
        with open(layout, "w") as f:
            f.write("[KORVI]\nPicture=floorplan.jpg\n")
            for i, link in enumerate(ready[1:]):
                f.write("[KORVI%03d]\nName=R%d\nCommunication=127.0.0.1:%s\nTop=%d\nLeft=%d\nType=1\n"
                        % (i + 1, i + 1, link.rsplit(":", 1)[1], 30 + 45 * (i // 10), 30 + 55 * (i % 10)))
            f.write("[TAG01]\n01=%s\n" % TAG1)
        self.program = subprocess.Popen([program, "--headless", layout, "--web", "127.0.0.1:0"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.links = dict(self.program.stderr.readline().strip().split(": ", 1) for _ in range(2))
        # The status lines that follow are not read; keep the pipe from filling.
        self.program.stderr = None

    def stop(self):
        for p in (self.program, self.sim):
            p.send_signal(signal.SIGINT)
        for p in (self.program, self.sim):
            try:
                p.wait(30)
            except subprocess.TimeoutExpired:
                p.kill()


OBSERVE = """
window.__shown = [];
const observer = new MutationObserver(() => {});
for (const el of document.querySelectorAll('.reader .box[data-box="1"]')) {
  const slot = Number(el.parentElement.dataset.slot);
  new MutationObserver(() => window.__shown.push([slot, el.textContent, Date.now()]))
    .observe(el, {childList: true, characterData: true, subtree: true});
}
"""


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def latency(args, folder):
    run = Run(folder, args.program, args.sim, args.floorplan, 10)
    browser = page.start_browser(os.path.join(folder, "chromium-latency"))
    try:
        browser.get(run.links["view"])
        page.wait_for(lambda: browser.execute_script("return document.querySelectorAll('.reader').length") == READERS,
                      what="the page")
        time.sleep(2)
        browser.execute_script(OBSERVE)
        time.sleep(args.seconds)
        shown = browser.execute_script("return window.__shown")
    finally:
        browser.quit()
        run.stop()
    # Browser wall clock -> CLOCK_MONOTONIC of the simulator's log (same machine).
    offset = time.time() - time.clock_gettime(time.CLOCK_MONOTONIC)
    sent = {}
    with open(run.report_log) as f:
        for line in f:
            reader, _tag, value, ns = line.split()
            sent.setdefault(int(reader), []).append((int(value), int(ns) / 1e9))
    delays = []
    unmatched = 0
    for slot, text, wall_ms in shown:
        if not text:
            continue
        t = wall_ms / 1000 - offset
        value = int(text)
        # The newest report of that value sent before it was shown.
        before = [s for v, s in sent.get(slot, []) if v == value and s <= t + 0.002]
        if not before:
            unmatched += 1
            continue
        delays.append((t - before[-1]) * 1000)
    if not delays:
        print("latency: no values shown", file=sys.stderr)
        return False
    p50, p99 = percentile(delays, 50), percentile(delays, 99)
    ok = p99 <= 50
    print("latency  100 readers x 10/s, %d s: %d values shown (%.1f per reader and second), %d unmatched; "
          "report sent -> box on the page p50 %.0f ms, p99 %.0f ms, max %.0f ms   target p99 <= 50 ms: %s"
          % (args.seconds, len(delays), len(delays) / READERS / args.seconds, unmatched, p50, p99, max(delays),
             "met" if ok else "NOT met"))
    return ok


def lines(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)


def cpu(args, folder):
    run = Run(folder, args.program, args.sim, args.floorplan, 100)
    browser = None
    try:
        time.sleep(3)
        pid = run.program.pid
        start, sent = cpu_seconds(pid), lines(run.report_log)
        time.sleep(args.seconds)
        alone = (cpu_seconds(pid) - start) / args.seconds * 100
        rate_alone = (lines(run.report_log) - sent) / args.seconds
        browser = page.start_browser(os.path.join(folder, "chromium-cpu"))
        for i in range(5):
            if i:
                browser.switch_to.new_window("tab")
            browser.get(run.links["view"])
        page.wait_for(lambda: browser.execute_script("return document.body.dataset.live") == "1", what="pages")
        time.sleep(3)
        start, sent = cpu_seconds(pid), lines(run.report_log)
        time.sleep(args.seconds)
        shared = (cpu_seconds(pid) - start) / args.seconds * 100
        rate_shared = (lines(run.report_log) - sent) / args.seconds
    finally:
        if browser:
            browser.quit()
        run.stop()
    extra = shared - alone
    ok = extra <= 5
    print("cpu      100 readers x 100/s, %d s each: the program %.1f %% of a core without pages (%.0f reports/s sent), "
          "%.1f %% with 5 pages open (%.0f reports/s); extra %.1f %%   target <= 5 %%: %s"
          % (args.seconds, alone, rate_alone, shared, rate_shared, extra, "met" if ok else "NOT met"))
    return ok


def memory(args, folder):
    run = Run(folder, args.program, args.sim, args.floorplan, 10)
    browser = page.start_browser(os.path.join(folder, "chromium-memory"))
    visits = 0
    try:
        pid = run.program.pid
        end = time.monotonic() + args.minutes * 60
        first = None
        warm = time.monotonic() + min(60, args.minutes * 60 / 4)
        while time.monotonic() < end:
            browser.get(run.links["view" if visits % 2 else "survey"])
            time.sleep(2)
            browser.get("about:blank")  # the page leaves; its connection closes
            time.sleep(1)
            visits += 1
            if first is None and time.monotonic() >= warm:
                first = rss_mb(pid)
        last = rss_mb(pid)
    finally:
        browser.quit()
        run.stop()
    growth = last - first
    ok = growth < 2
    print("memory   100 readers x 10/s, %.0f min, a page connecting and leaving every 3 s (%d visits): resident "
          "%.1f MB after warm-up, %.1f MB at the end, growth %.2f MB   target < 2 MB: %s"
          % (args.minutes, visits, first, last, growth, "met" if ok else "NOT met"))
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("sim")
    parser.add_argument("floorplan")
    parser.add_argument("--seconds", type=float, default=20, help="length of the latency and CPU runs")
    parser.add_argument("--minutes", type=float, default=60, help="length of the memory run")
    parser.add_argument("--only", choices=("latency", "cpu", "memory"))
    args = parser.parse_args(_args)
    folder = tempfile.mkdtemp(prefix="korvi-bench-share-")
    results = []
    try:
        for name, step in (("latency", latency), ("cpu", cpu), ("memory", memory)):
            if args.only in (None, name):
                results.append(step(args, folder))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("targets: %d of %d met" % (sum(results), len(results)))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
