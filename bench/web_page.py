"""The page's runs in headless Chromium, timed in the page: REPEATS runs of
INPUT (a card) through window.peakrisk.run with each count of workers, in
turns, from the call (its workers started, each instantiating the engine)
to the result. The page keeps its workers between runs: the first round
starts them (each instantiating the engine), the later ones take them.
Prints a line per count: the workers, the median seconds, the speed-up
over one worker, the seconds of the first round, and the SHA-256 of the
percentile file of its runs; the page's largest count ("all", from
navigator.hardwareConcurrency) is named so.

python3 bench/web_page.py PAGE INPUT REPEATS COUNT... [all]
"""

import json
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "web"))
from chromium import Browser  # noqa: E402

page, card_path, repeats = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
with open(card_path) as f:
    card = f.read()
browser = Browser()
try:
    browser.open("file://" + page)
    most = browser.js("Number(document.getElementById('workers').max)")
    counts = [most if c == "all" else int(c) for c in sys.argv[4:]]
    times = {n: [] for n in counts}
    hashes = {n: set() for n in counts}
    for _ in range(repeats):
        for n in counts:
            seconds, sha = browser.js(f"""(async () => {{
                const start = performance.now();
                const r = await window.peakrisk.run({json.dumps(card)},
                    {{seed: 20261222, name: "bench.in", workers: {n}}});
                const seconds = (performance.now() - start) / 1000;
                if (r.status !== 0) throw new Error(r.diagnostics);
                const pct = Object.keys(r.files).find((name) => name.endsWith(".pct"));
                const hash = new Uint8Array(await crypto.subtle.digest(
                    "SHA-256", new TextEncoder().encode(r.files[pct])));
                return [seconds, Array.from(hash, (b) => b.toString(16).padStart(2, "0"))
                                     .join("")];
            }})()""")
            times[n].append(seconds)
            hashes[n].add(sha)
    one = statistics.median(times[counts[0]])
    for n in counts:
        median = statistics.median(times[n])
        name = f"{n} (all)" if n == most else str(n)
        print(f"{name:>8} workers {median:7.3f} s {one / median:6.2f}x"
              f"  (first {times[n][0]:.3f} s)  pct {' '.join(sorted(hashes[n]))}")
finally:
    browser.close()
