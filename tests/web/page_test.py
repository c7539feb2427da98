"""The built page in headless Chromium, from file://, driven through the
DevTools protocol as a person and a script would use it: the bundled example
through window.peakrisk.run and through the Run button (the program's bytes,
the progress bar, the report, the downloads), the site form it opens on (its
numbers typed in, those it cannot read refused beside their field, the
engine's messages at the field and line they name, the downloads named after
the title), a file chosen or dropped as the input, Stop and a run after it,
a refused input with its message beside its line, and one and several workers
(four where the processors allow as many: the same files, the count shown,
the workers kept for the next run and all of them ended by Stop). No console
error throughout.

python3 page_test.py PAGE PEAKRISK_EXE EXAMPLE_CARD ARTIFACT_DIR
"""

import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from chromium import Browser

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


def native_files(card, name="riverside.in"):
    """Every file of the native program's run of the card (or of the site
    file, for a name ending in .toml), by name."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, name), "w") as f:
            f.write(card)
        if name.endswith(".toml"):
            args = [PEAKRISK, name]
        else:
            args = [PEAKRISK, "--seed", SEED]
            for option, output in FURTHER.items():
                args += ["--" + option, output]
            args += [name, "1"]
        subprocess.run(args, cwd=d, check=True, stdout=subprocess.DEVNULL)
        files = {}
        for output in os.listdir(d):
            if output != name:
                with open(os.path.join(d, output), "rb") as f:
                    files[output] = f.read()
        return files


def native_takes(site):
    """Whether the native program's reader takes the site file."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "check.toml"), "w") as f:
            f.write(site)
        return subprocess.run([PEAKRISK, "--check", "check.toml"], cwd=d,
                              stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0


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
        b.click("#tab-text")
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
        b.click("#tab-text")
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
        # And the page runs again, to the end; the seed as a site file writes
        # it is given as --seed.
        b.click("#load-example")
        b.type_into("#seed", "20_261_222")
        b.click("#run")
        b.wait_for("!document.getElementById('results').hidden")
        self.assert_native_files(b.js(DOWNLOADS))

    def test_one_and_several_workers_give_the_program_files_kept_for_later_runs(self):
        b = self.browser
        most = b.js("Number(document.getElementById('workers').max)")
        self.assertEqual(most, max(2, b.js("navigator.hardwareConcurrency")))
        self.assertEqual(b.js("document.getElementById('workers').value"), str(most))
        # Four where the processors allow as many (the field takes at most
        # their number, and at least 2), then one.
        many = min(4, most)
        downloads = {}
        for n, shown in ((many, f"{many} workers"), (1, "1 worker")):
            with self.subTest(workers=n):
                # A fresh page each, its workers counted as they start and end.
                if n != many:
                    b.open(self.url)
                b.js("""window.made = 0; window.ended = 0;
                    window.Worker = class extends window.Worker {
                      constructor(...args) { super(...args); ++window.made; }
                      terminate() { ++window.ended; super.terminate(); }
                    };""")
                b.click("#tab-text")
                b.type_into("#seed", SEED)
                b.type_into("#workers", str(n))
                b.click("#run")
                b.wait_for("document.getElementById('progress-text').textContent === 'done'")
                self.assertEqual(b.text("#workers-ran"), shown)
                # Kept for the next run, their engines loaded.
                self.assertEqual(b.js("[window.made, window.ended]"), [n, 0])
                downloads[n] = b.js(DOWNLOADS)
                self.assert_native_files(downloads[n])
                # One screenshot, of the first run on the page the test
                # opened: headless Chromium paints the report's frame blank
                # in one after a second run or a second navigation.
                if n == many:
                    time.sleep(1)  # the report laid out in its frame
                    os.makedirs(ARTIFACTS, exist_ok=True)
                    b.screenshot(os.path.join(ARTIFACTS, "web-workers.png"))
        for name in downloads[1]:
            one, several = downloads[1][name], downloads[many][name]
            if name in TIMELESS:
                self.assertEqual(one["sha256"], several["sha256"], name)
            else:
                self.assertEqual(times_aside(name, one["text"].encode("utf-8")),
                                 times_aside(name, several["text"].encode("utf-8")), name)
        # A count the field cannot take: its message beside it, no run.
        for typed in ("0", str(most + 1), "2.5"):
            b.type_into("#workers", typed)
            b.click("#run")
            self.assertEqual(b.text('.error[data-for="workers"]'),
                             f'Workers: "{typed}" is not a whole number from 1 to {most}')
            self.assertTrue(b.js("document.getElementById('results').hidden"))
        # A second run takes the workers of the first; stopped, every worker
        # of the run ends, and the run says it was stopped.
        b.type_into("#workers", str(many))
        b.js(f"""(() => {{ const t = document.getElementById('input-text');
            t.value = {json.dumps(self.card.replace("1000 1000", LONG_COUNTS))};
            t.dispatchEvent(new Event('input')); window.made = 0; window.ended = 0; }})()""")
        b.click("#run")
        b.wait_for("document.getElementById('progress').value > 0")
        b.click("#stop")
        b.wait_for("!document.getElementById('run').disabled", 10)
        self.assertEqual(b.js("[window.made, window.ended]"), [many - 1, many])
        self.assertEqual(b.text("#progress-text"), "stopped: no output was made")

    def test_refused_input_shows_its_message_beside_its_line(self):
        b = self.browser
        b.click("#tab-text")
        with open(os.path.join(os.path.dirname(EXAMPLE), "riverside.toml")) as f:
            site = f.read()
        # A card's message names an item, shown at its line; a site file's
        # names its own place, shown once.
        cases = [("riverside.in", self.card.replace("1000 1000", "500 1000"), 5,
                  "Line 5: input item 5 (n_outer) must be a whole number from 501 to "
                  "2147483647, not 500"),
                 ("ozone.toml", site.replace("slope = 2.10", "slope = 2,10"), 32,
                  "ozone.toml:32:10: not a TOML file: Error while parsing key-value pair: "
                  "expected a comment or whitespace, saw ','")]
        for name, text, line, message in cases:
            b.js(f"""(() => {{ const t = document.getElementById('input-text');
                t.value = {json.dumps(text)};
                t.dispatchEvent(new Event('input'));
                document.getElementById('text-name').value = {json.dumps(name)}; }})()""")
            b.click("#run")
            b.wait_for("document.getElementById('input-error').textContent !== ''")
            self.assertEqual(b.text("#input-error"), message)
            self.assertEqual(b.text("#text-gutter .marked"), str(line))
            self.assertTrue(b.js("document.getElementById('results').hidden"))
            self.assertEqual(b.js("document.querySelectorAll('#downloads a').length"), 0)

    def test_page_opens_on_the_form_and_runs_it_as_the_program_runs_its_file(self):
        b = self.browser
        # A first visit: the form, filled with the bundled example, the one
        # Seed field beside Run.
        self.assertEqual(b.js("document.getElementById('tab-form').getAttribute('aria-selected')"),
                         "true")
        self.assertTrue(b.js("document.getElementById('panel-text').hidden"))
        self.assertFalse(b.js("document.getElementById('panel-form').hidden"))
        self.assertEqual(b.js("document.querySelector('textarea[name=peaks]').value"),
                         "\n".join(self.card.split()[13:49]))
        self.assertEqual(b.js("document.querySelectorAll('[name=seed]').length"), 1)
        self.assertIn("[dose_response]", b.text("#site-text"))
        b.type_into("#seed", SEED)
        b.click("#run")
        b.wait_for("!document.getElementById('results').hidden")
        files = b.js(DOWNLOADS)
        self.assertIn("riverside.toml", files)
        site = files["riverside.toml"]["text"]
        self.assertEqual(site, b.text("#site-text"))
        self.assertIn(f"\nseed = {SEED}\n", site)
        # The form's site file says what the card says, with units and years:
        # the same draws, so the same dose-risk and percentile files.
        for name in ("riverside.dr", "riverside.pct"):
            self.assertEqual(files[name]["sha256"], hashlib.sha256(self.native[name]).hexdigest())
        # Every download is the program's run of the site file downloaded.
        native = native_files(site, "riverside.toml")
        self.assertEqual(sorted(files), sorted(list(native) + ["riverside.toml"]))
        for name, want in native.items():
            self.assertEqual(times_aside(name, files[name]["text"].encode("utf-8")),
                             times_aside(name, want), name)
        time.sleep(1)  # the report laid out in its frame
        os.makedirs(ARTIFACTS, exist_ok=True)
        b.screenshot(os.path.join(ARTIFACTS, "web-form.png"))

    def test_form_refuses_what_is_not_one_number_beside_its_field(self):
        b = self.browser
        b.js("""window.runs = 0;
            const run = window.peakrisk.run;
            window.peakrisk.run = (...args) => (++window.runs, run(...args));""")
        peaks = "textarea[name=peaks]"
        cases = [  # field, label, typed, message beside it
            (peaks, "Yearly peaks", "112,4\n108,7\n99,1",
             'Line 1: "112,4" is not a number; for a decimal comma write 112.4'),
            (peaks, "Yearly peaks", "42.8\n\n60.4\n108.7 ppb\n99.1",
             'Line 4: "108.7 ppb" is not a number: give the number alone '
             "(the units go in Units)"),
            (peaks, "Yearly peaks", "42.8, 60.4, 43.4",
             'Line 1: "42.8, 60.4, 43.4" is not a number: give one number a line'),
            ("textarea[name=years]", "Years", "1987\n1988.5",
             'Line 2: "1988.5" is not a whole number'),
            ("input[name=slope]", "Slope", "2,10",
             '"2,10" is not a number; for a decimal comma write 2.10'),
            ("input[name=intercept]", "Intercept", "\u22125.80",
             '"\u22125.80" is not a number; write the minus sign as -: -5.80'),
            ("input[name=correlation]", "Correlation", "nan", '"nan" is not a finite number'),
            ("input[name=maximum]", "Maximum", "1e400",
             '"1e400" is out of range: no number is larger than 1.8e308'),
            ("input[name=simulations]", "Simulations", "1,000",
             '"1,000" is not a whole number; for thousands write 1000'),
            ("input[name=simulations]", "Simulations", "1e3",
             '"1e3" is not a whole number: write 1000'),
            ("input[name=realizations]", "Realizations", "many",
             '"many" is not a whole number or until precise'),
            ("textarea[name=targets]", "Targets", "1e-4, 1e-6",
             'Line 1: "1e-4, 1e-6" is not a number: give one number a line'),
            ("#seed", "Seed", "12.5", '"12.5" is not a whole number'),
        ]
        for selector, label, typed, message in cases:
            with self.subTest(typed=typed):
                key = b.js(f"document.querySelector({json.dumps(selector)}).dataset.key")
                beside = f'.error[data-for="{key}"]'
                held = b.js(f"document.querySelector({json.dumps(selector)}).value")
                b.type_into(selector, typed)
                b.click("#run")
                self.assertEqual(b.text(beside), message)
                self.assertEqual(b.js(f"document.querySelector({json.dumps(selector)})"
                                      ".getAttribute('aria-invalid')"), "true")
                self.assertEqual(b.text("#input-error"),
                                 f"Not run: {label} holds what the form cannot read as a "
                                 "number (the message is beside the field)")
                if selector == peaks and "ppb" in typed:
                    os.makedirs(ARTIFACTS, exist_ok=True)
                    b.screenshot(os.path.join(ARTIFACTS, "web-form-refused.png"))
                # Mended as it is typed: the message goes.
                b.type_into(selector, held)
                self.assertEqual(b.text(beside), "")
                self.assertIsNone(b.js(f"document.querySelector({json.dumps(selector)})"
                                       ".getAttribute('aria-invalid')"))
        self.assertEqual(b.js("window.runs"), 0)
        self.assertTrue(b.js("document.getElementById('results').hidden"))

    def test_form_takes_the_numbers_the_program_reads(self):
        # Each text typed as a number and as a whole number is refused
        # beside its field exactly when the program's reader refuses it in a
        # site file. Realizations refused keeps the page from running. The
        # seeds at the ends of 64 bits lie outside the seeds' range, which
        # the engine checks (the form only that they are whole numbers).
        b = self.browser
        b.type_into("input[name=realizations]", "many")
        with open(os.path.join(os.path.dirname(EXAMPLE), "riverside.toml")) as f:
            site = f.read()
        texts = ["5", "+5", "-0", "01", "1_000", "1__0", "_1", "1_", "0x2A", "0X2A", "-0x2A",
                 "0x7FFFFFFFFFFFFFFF", "0x8000000000000000", "0o17", "0b101", "0b", "0x_1",
                 "9223372036854775807", "9223372036854775808", "-9223372036854775808",
                 "-9223372036854775809", "1.5", "1.", ".5", "1e5", "1E-5", "1e+05",
                 "1.5_5e1_0", "00.5", "0e5", "-0.0", "1e-400", "1.7976931348623157e308",
                 "1.7976931348623159e308", "inf", "-nan", "Inf", "1e", "1.e5", "1e5.5",
                 "1.5e_3", "0.1_", "1_e5", "1,5", "1 000", "12abc", "until precise"]
        fields = [("input[name=intercept]", "dose_response.intercept",
                   lambda t: re.sub(r"(?m)^intercept = .*$", "intercept = " + t, site)),
                  ("#seed", "run.seed",
                   lambda t: re.sub(r"(?m)^# seed = .*$", "seed = " + t, site))]
        ends_of_64_bits = {"0x7FFFFFFFFFFFFFFF", "9223372036854775807", "-9223372036854775808"}
        for selector, key, native_site in fields:
            for text in texts:
                if key == "run.seed" and text in ends_of_64_bits:
                    continue
                with self.subTest(field=key, text=text):
                    b.type_into(selector, text)
                    b.click("#run")
                    refused = b.text(f'.error[data-for="{key}"]') != ""
                    self.assertEqual(not refused, native_takes(native_site(text)))
        self.assertTrue(b.js("document.getElementById('results').hidden"))

    def test_form_shows_the_engine_message_at_the_field_and_line_it_names(self):
        b = self.browser
        # Peaks the form reads but the engine refuses: the eighth number, on
        # the ninth line; a key left out: its field.
        peaks = self.card.split()[13:49]
        cases = [("textarea[name=peaks]", "record.peaks",
                  "\n".join(peaks[:7] + ["", "0"] + peaks[8:]),
                  "Line 9: [record] peaks: peak 8 must be positive, not 0.0", 9),
                 ("input[name=intercept]", "dose_response.intercept", "",
                  'missing key "intercept" in [dose_response]', 0),
                 ("input[name=correlation]", "dose_response.correlation", "-1.5",
                  "[dose_response] correlation must lie between -1 and 1, not -1.5", 0),
                 ("#seed", "run.seed", "0x2000000000000000",
                  "[run] seed must be a whole number from -2^60 to 2^60 "
                  "(-1152921504606846976 to 1152921504606846976), not 2305843009213693952", 0)]
        for selector, key, typed, message, line in cases:
            with self.subTest(key=key):
                held = b.js(f"document.querySelector({json.dumps(selector)}).value")
                b.type_into(selector, typed)
                b.click("#run")
                b.wait_for("document.getElementById('progress-text').textContent"
                           " === 'the run failed'")
                self.assertEqual(b.text(f'.error[data-for="{key}"]'), message)
                self.assertEqual(b.text("#input-error"), "")
                self.assertTrue(b.js("document.getElementById('results').hidden"))
                if line:  # that line selected in the field, which has the focus
                    self.assertEqual(b.js("(() => { const e = document.activeElement;"
                                          "return e.value.slice(e.selectionStart,"
                                          "e.selectionEnd); })()"), "0")
                    os.makedirs(ARTIFACTS, exist_ok=True)
                    b.screenshot(os.path.join(ARTIFACTS, "web-form-engine.png"))
                b.type_into(selector, held)

    def test_typed_peaks_run_and_downloads_are_named_after_the_title(self):
        b = self.browser
        b.type_into("input[name=title]", "Oz 8")
        self.assertEqual(b.js("document.querySelector('input[name=file]').value"), "oz-8.toml")
        # The example's peaks typed with blank lines and spaces about them:
        # the same numbers, so the same files as the card's.
        peaks = self.card.split()[13:49]
        b.type_into("textarea[name=peaks]", "\n".join(
            ("\n " if i % 10 == 0 else "") + p + "  " for i, p in enumerate(peaks)))
        self.assertEqual(b.text('[data-count-for="peaks"]'), "(36 peaks)")
        b.type_into("#seed", SEED)
        b.click("#run")
        b.wait_for("!document.getElementById('results').hidden")
        files = b.js(DOWNLOADS)
        self.assertEqual(sorted(files), ["oz-8." + e for e in ("csv", "dr", "html", "json",
                                                               "pct", "rpt", "toml")])
        self.assertIn("peaks = [\n  " + ", ".join(peaks[:6]) + ",\n", files["oz-8.toml"]["text"])
        for name in ("dr", "pct"):
            self.assertEqual(files["oz-8." + name]["sha256"],
                             hashlib.sha256(self.native["riverside." + name]).hexdigest())
        # A name of the user's own stays when the title changes again.
        b.type_into("input[name=file]", "mine.toml")
        b.type_into("input[name=title]", "Riverside, \u00c5lesund road")
        self.assertEqual(b.js("document.querySelector('input[name=file]').value"), "mine.toml")
        # An emptied name follows the title again.
        b.type_into("input[name=file]", "")
        b.type_into("input[name=title]", "Riverside, \u00c5lesund road")
        self.assertEqual(b.js("document.querySelector('input[name=file]').value"),
                         "riverside-alesund-road.toml")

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
