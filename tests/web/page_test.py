"""The built page in headless Chromium, from file://, driven through the
DevTools protocol as a person and a script would use it: the bundled example
through window.peakrisk.run and through the Run button (the program's bytes,
the progress bar, the report, the downloads), a file chosen or dropped as the
input, Stop and a run after it, and a refused input with its message beside
its line. No console error throughout.

python3 page_test.py PAGE PEAKRISK_EXE EXAMPLE_CARD ARTIFACT_DIR
"""

import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

import websocket  # Debian's python3-websocket

PAGE, PEAKRISK, EXAMPLE, ARTIFACTS = map(os.path.abspath, sys.argv[1:5])
SEED = "20261222"
FURTHER = {"html": "riverside.html", "json": "riverside.json",
           "realizations": "riverside.csv"}
# Files that hold no time: the same bytes. The others hold the times of the
# run and its command line, set aside before comparing.
TIMELESS = ("riverside.dr", "riverside.pct", "riverside.csv")
# Long enough in WebAssembly to be stopped halfway: 400 million draws.
LONG_COUNTS = "4000 100000"


def times_aside(name, data):
    text = data.decode("utf-8")
    if name.endswith(".rpt"):
        return text[text.index(" Random Number Seed"):]
    if name.endswith(".json"):  # its last member
        return text[:text.rindex('"session"')]
    if name.endswith(".html"):
        return text[:text.index("<!-- session -->")] + text[text.index("<!-- /session -->"):]
    return text


def native_files(card):
    """Every file of the native program's run of the card, by name."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "riverside.in"), "w") as f:
            f.write(card)
        args = [PEAKRISK, "--seed", SEED]
        for option, name in FURTHER.items():
            args += ["--" + option, name]
        subprocess.run(args + ["riverside.in", "1"], cwd=d, check=True,
                       stdout=subprocess.DEVNULL)
        files = {}
        for name in os.listdir(d):
            if name != "riverside.in":
                with open(os.path.join(d, name), "rb") as f:
                    files[name] = f.read()
        return files


class Browser:
    """Headless Chromium with one page, over the DevTools protocol."""

    def __init__(self):
        exe = os.environ.get("PEAKRISK_CHROMIUM") or shutil.which("chromium")
        if not exe:
            raise unittest.SkipTest("no chromium on the path")
        self.profile = tempfile.mkdtemp(prefix="peakrisk-chromium-")
        flags = ["--headless", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + self.profile,
                 "--remote-debugging-port=0", "--window-size=1280,1000"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses root
        self.process = subprocess.Popen([exe] + flags + ["about:blank"],
                                        stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 60
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("chromium did not start its DevTools endpoint")
            time.sleep(0.1)
        with open(port_file) as f:
            port = f.readline().strip()
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as r:
            target = next(t for t in json.load(r) if t["type"] == "page")
        self.ws = websocket.create_connection(target["webSocketDebuggerUrl"],
                                              timeout=120, suppress_origin=True)
        self.next_id = 0
        self.errors = []
        self.requests = []
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.call(domain + ".enable")

    def close(self):
        self.ws.close()
        self.process.terminate()
        self.process.wait(30)
        shutil.rmtree(self.profile, ignore_errors=True)

    def _note(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.exceptionThrown":
            self.errors.append(params["exceptionDetails"].get("exception", {})
                               .get("description", str(params)))
        elif method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
            self.errors.append(" ".join(str(a.get("value", a.get("description")))
                                        for a in params["args"]))
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            self.errors.append(params["entry"]["text"])
        elif method == "Network.requestWillBeSent":
            self.requests.append(params["request"]["url"])

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == mine:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            self._note(message)

    def js(self, expression):
        """The value of a JavaScript expression, awaited if a Promise."""
        r = self.call("Runtime.evaluate", expression=expression, awaitPromise=True,
                      returnByValue=True)
        if "exceptionDetails" in r:
            raise RuntimeError(r["exceptionDetails"].get("exception", {})
                               .get("description", str(r["exceptionDetails"])))
        return r["result"].get("value")

    def open(self, url):
        self.requests.clear()
        self.call("Page.navigate", url=url)
        self.wait_for("document.readyState === 'complete' && !!window.peakrisk")

    def wait_for(self, condition, seconds=120):
        deadline = time.time() + seconds
        while not self.js(f"!!({condition})"):
            if time.time() > deadline:
                raise AssertionError("timed out waiting for " + condition)
            time.sleep(0.05)

    def click(self, selector):
        """A click of the mouse in the middle of the element, as a person makes it."""
        box = self.js(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                      "e.scrollIntoView({block: 'center'});"
                      "const r = e.getBoundingClientRect();"
                      "return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1],
                      button="left", clickCount=1)

    def type_into(self, selector, text):
        """Clicks into a field and types text in place of what it holds."""
        self.click(selector)
        self.js(f"document.querySelector({json.dumps(selector)}).select()")
        self.call("Input.insertText", text=text)

    def screenshot(self, path):
        height = self.js("document.documentElement.scrollHeight")
        self.call("Emulation.setDeviceMetricsOverride", width=1280, height=height,
                  deviceScaleFactor=1, mobile=False)
        shot = self.call("Page.captureScreenshot", format="png")
        self.call("Emulation.clearDeviceMetricsOverride")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))


# The SHA-256 of each download link's file, as the page offers it.
DOWNLOADS = """(async () => {
  const out = {};
  for (const a of document.querySelectorAll('#downloads a')) {
    const data = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
    const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
    out[a.download] = {sha256: Array.from(hash, b => b.toString(16).padStart(2, '0')).join(''),
                       text: new TextDecoder().decode(data)};
  }
  return out;
})()"""


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXAMPLE) as f:
            cls.card = f.read()
        cls.native = native_files(cls.card)
        cls.browser = Browser()
        cls.url = "file://" + os.path.abspath(PAGE)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def setUp(self):
        self.browser.open(self.url)

    def tearDown(self):
        self.browser.js("0")  # what the page said meanwhile, read
        self.assertEqual(self.browser.errors, [], "console errors")
        # Nothing fetched but the page itself and what it makes.
        self.assertIn(self.url, self.browser.requests)
        self.assertEqual([u for u in self.browser.requests
                          if u != self.url and not u.startswith(("blob:", "data:"))], [])

    def assert_native_files(self, files):
        """files: name -> {sha256, text}, against the native program's."""
        self.assertEqual(sorted(files), sorted(self.native))
        for name, got in files.items():
            want = self.native[name]
            if name in TIMELESS:
                self.assertEqual(got["sha256"], hashlib.sha256(want).hexdigest(), name)
            else:
                self.assertEqual(times_aside(name, got["text"].encode("utf-8")),
                                 times_aside(name, want), name)

    def test_api_runs_the_bundled_example(self):
        b = self.browser
        options = dict(FURTHER, seed=int(SEED), name="riverside.in")
        result = b.js(f"""(async () => {{
            const r = await window.peakrisk.run({json.dumps(self.card)}, {json.dumps(options)});
            const files = {{}};
            for (const [name, text] of Object.entries(r.files)) {{
              const hash = new Uint8Array(await crypto.subtle.digest(
                  'SHA-256', new TextEncoder().encode(text)));
              files[name] = {{sha256: Array.from(hash, b => b.toString(16).padStart(2, '0'))
                                          .join(''), text}};
            }}
            return {{keys: Object.keys(r).sort(), status: r.status, console: r.console,
                     diagnostics: r.diagnostics, files}};
        }})()""")
        self.assertEqual(result["keys"], ["console", "diagnostics", "files", "status"])
        self.assertEqual(result["status"], 0, result["diagnostics"])
        self.assertEqual(result["diagnostics"], "")
        self.assertIn("Successful Completion", result["console"])
        self.assert_native_files(result["files"])
        # A seed that is not a whole number is refused, as the command line does.
        self.assertEqual(b.js("window.peakrisk.run('x', {seed: 1.5})"
                              ".then(() => 'ran', e => e.name + ': ' + e.message)"),
                         "RangeError: the value of --seed must be a whole number")

    def test_run_button_runs_the_bundled_example(self):
        b = self.browser
        b.click("#load-example")
        b.type_into("#seed", SEED)
        # Every value the progress bar takes, as the page sets them.
        b.js("""window.seen = [];
            new MutationObserver(() => {
              const p = document.getElementById('progress');
              window.seen.push([p.value, p.max]);
            }).observe(document.getElementById('progress'), {attributes: true});""")
        b.click("#run")
        b.wait_for("!document.getElementById('results').hidden")
        self.assertEqual(b.js("document.getElementById('progress-text').textContent"), "done")
        seen = b.js("window.seen")
        self.assertEqual(seen[-1], [1000, 1000])
        self.assertTrue(any(0 < value < 1000 for value, _ in seen), seen)
        self.assertEqual(b.js("document.getElementById('input-error').textContent"), "")
        self.assert_native_files(b.js(DOWNLOADS))
        # The report is the HTML file, shown whole in the page.
        report = b.js("(() => { const f = document.getElementById('report');"
                      "return [f.srcdoc, f.getBoundingClientRect().height]; })()")
        self.assertEqual(times_aside("riverside.html", report[0].encode("utf-8")),
                         times_aside("riverside.html", self.native["riverside.html"]))
        self.assertGreater(report[1], 500)
        time.sleep(1)  # the report laid out in its frame
        os.makedirs(ARTIFACTS, exist_ok=True)
        b.screenshot(os.path.join(ARTIFACTS, "web-page.png"))

    def test_stop_ends_a_long_run_and_the_page_runs_again(self):
        b = self.browser
        b.click("#load-example")
        long_card = self.card.replace("1000 1000", LONG_COUNTS)
        b.js(f"""(() => {{ const t = document.getElementById('input-text');
            t.value = {json.dumps(long_card)};
            t.dispatchEvent(new Event('input')); }})()""")
        b.click("#run")
        b.wait_for("document.getElementById('progress').value > 0")
        self.assertFalse(b.js("document.getElementById('stop').disabled"))
        b.click("#stop")
        b.wait_for("!document.getElementById('run').disabled", 10)
        self.assertEqual(b.js("document.getElementById('progress-text').textContent"),
                         "stopped: no output was made")
        self.assertTrue(b.js("document.getElementById('results').hidden"))
        # Through the script-facing entry point too: status 130, no files.
        stopped = b.js(f"""(async () => {{
            const run = window.peakrisk.run({json.dumps(long_card)}, {{seed: 1}});
            setTimeout(() => window.peakrisk.stop(), 300);
            const r = await run;
            return [r.status, Object.keys(r.files).length, r.diagnostics];
        }})()""")
        self.assertEqual(stopped[:2], [130, 0])
        self.assertIn("no output file was changed", stopped[2])
        # And the page runs again, to the end.
        b.click("#load-example")
        b.type_into("#seed", SEED)
        b.click("#run")
        b.wait_for("!document.getElementById('results').hidden")
        self.assert_native_files(b.js(DOWNLOADS))

    def test_refused_input_shows_its_message_beside_its_line(self):
        b = self.browser
        b.click("#load-example")
        bad = self.card.replace("1000 1000", "500 1000")
        b.js(f"""(() => {{ const t = document.getElementById('input-text');
            t.value = {json.dumps(bad)};
            t.dispatchEvent(new Event('input')); }})()""")
        b.click("#run")
        b.wait_for("document.getElementById('input-error').textContent !== ''")
        self.assertEqual(b.js("document.getElementById('input-error').textContent"),
                         "Line 5: input item 5 (n_outer) must be a whole number from 501 to 2147483647, not 500")
        self.assertEqual(b.js("document.querySelector('#text-gutter .marked').textContent"),
                         "5")
        self.assertTrue(b.js("document.getElementById('results').hidden"))
        self.assertEqual(b.js("document.querySelectorAll('#downloads a').length"), 0)

    def test_site_form_runs_and_names_the_field_of_a_refused_value(self):
        b = self.browser
        b.click("#load-example")
        b.click("#tab-form")
        # The form, filled with the example's record, and the file it writes.
        self.assertIn("[dose_response]", b.js("document.getElementById('site-text').textContent"))
        b.type_into("#seed", SEED)
        b.click("#run")
        b.wait_for("!document.getElementById('results').hidden")
        files = b.js(DOWNLOADS)
        self.assertIn("riverside.toml", files)
        self.assertEqual(files["riverside.toml"]["text"],
                         b.js("document.getElementById('site-text').textContent"))
        # The form's site file says what the card says, with units and years:
        # the same draws, so the same dose-risk and percentile files.
        for name in ("riverside.dr", "riverside.pct"):
            self.assertEqual(files[name]["sha256"], hashlib.sha256(self.native[name]).hexdigest())
        time.sleep(1)  # the report laid out in its frame
        os.makedirs(ARTIFACTS, exist_ok=True)
        b.screenshot(os.path.join(ARTIFACTS, "web-form.png"))
        # A value that is no number: the engine's message beside its field,
        # the field marked, no results.
        b.type_into("input[name=slope]", "steep")
        b.click("#run")
        b.wait_for("document.querySelector('.error[data-for=\"dose_response.slope\"]')"
                   ".textContent !== ''")
        self.assertEqual(b.js("document.querySelector('input[name=slope]')"
                              ".getAttribute('aria-invalid')"), "true")
        self.assertTrue(b.js("document.getElementById('results').hidden"))

    def test_a_chosen_or_dropped_file_becomes_the_input(self):
        b = self.browser
        site = os.path.join(os.path.dirname(EXAMPLE), "riverside.toml")
        with open(site) as f:
            site_text = f.read()
        # Picked with the file chooser: the site file, run as such.
        root = b.call("DOM.getDocument")["root"]["nodeId"]
        node = b.call("DOM.querySelector", nodeId=root, selector="#file-input")["nodeId"]
        b.call("DOM.setFileInputFiles", files=[site], nodeId=node)
        b.wait_for("document.getElementById('text-name').value === 'riverside.toml'")
        self.assertEqual(b.js("document.getElementById('input-text').value"), site_text)
        b.type_into("#seed", SEED)
        b.click("#run")
        b.wait_for("!document.getElementById('results').hidden")
        files = b.js(DOWNLOADS)
        for name in ("riverside.dr", "riverside.pct"):
            self.assertEqual(files[name]["sha256"], hashlib.sha256(self.native[name]).hexdigest())
        self.assertIn("ppb", files["riverside.html"]["text"])
        # Dropped on the text: the card in its place.
        b.js(f"""(() => {{ const t = new DataTransfer();
            t.items.add(new File([{json.dumps(self.card)}], 'dropped.in'));
            document.getElementById('drop-zone').dispatchEvent(new DragEvent('drop',
                {{dataTransfer: t, bubbles: true, cancelable: true}})); }})()""")
        b.wait_for("document.getElementById('text-name').value === 'dropped.in'")
        self.assertEqual(b.js("document.getElementById('input-text').value"), self.card)

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
