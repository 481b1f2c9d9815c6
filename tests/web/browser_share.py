#!/usr/bin/python3
"""The shared page in a real browser: Debian's chromium, headless, driven by selenium, against
the window (share_fixture) and an unattended run, both on korvi-reader-sim readers. Everything
listens on 127.0.0.1.

usage: browser_share.py SHARE_FIXTURE READER_SIM PROGRAM FLOORPLAN.jpg
Set KORVI_SHARE_SCREENSHOT=FILE.png to keep a phone-sized picture of the page,
KORVI_SHARE_SCREENSHOT_ZH=FILE.png for one of the page in Traditional Chinese.
"""
import csv
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
except ImportError:
    print("python3-selenium is not installed; skipped", file=sys.stderr)
    sys.exit(77)

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# Set from the command line (the benchmark imports this file for its browser set-up).
FIXTURE = SIM = PROGRAM = FLOORPLAN = None

TAG1 = "2010072910309001"
TAG2 = "2010072910309002"
# The simulator's values and the colours of their bands on the page.
DARK_GREEN = "rgb(0, 100, 0)"  # 180: 161..180
RED = "rgb(255, 0, 0)"  # 90: up to 100
NAVY = "rgb(0, 0, 128)"  # 210: 201..220


def wait_for(condition, seconds=15, what="condition"):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = condition()
            if value:
                return value
        except Exception:  # the page may be between two states
            pass
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


class Proxy:
    """A TCP relay on 127.0.0.1 between the browser and the share: drop() cuts every connection
    and refuses new ones for a while, as a phone's network does when it drops."""

    def __init__(self, port):
        self.target = port
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.pairs = []
        self.refusing = False
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            if self.refusing:
                client.close()
                continue
            server = socket.create_connection(("127.0.0.1", self.target))
            with self.lock:
                self.pairs.append((client, server))
            for a, b in ((client, server), (server, client)):
                threading.Thread(target=self.pump, args=(a, b), daemon=True).start()

    @staticmethod
    def pump(a, b):
        try:
            while True:
                data = a.recv(65536)
                if not data:
                    break
                b.sendall(data)
        except OSError:
            pass
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()

    def drop(self):
        self.refusing = True
        with self.lock:
            pairs, self.pairs = self.pairs, []
        for pair in pairs:
            for s in pair:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()

    def resume(self):
        self.refusing = False

    def close(self):
        self.drop()
        self.listener.close()


def start_browser(folder, phone=True, languages="en-US,en"):
    """A browser that asks for LANGUAGES (its Accept-Language), whatever this machine's locale."""
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + folder, "--lang=" + languages.split(",")[0]):
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"intl.accept_languages": languages})
    if phone:
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 2.0, "touch": True}})
    else:
        options.add_argument("--window-size=1280,900")
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def write_bmp(path, width, height):
    """A plain light plan as a 24-bit BMP (rows of 4-byte multiples)."""
    row = width * 3
    assert row % 4 == 0
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + row * height, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, row * height, 2835, 2835, 0, 0))
        f.write(b"\xe0" * (row * height))


def box_colour(driver, slot, box):
    return driver.execute_script(
        "const b = document.querySelector('.reader[data-slot=\"%d\"] .box[data-box=\"%d\"]');"
        "return b ? getComputedStyle(b).backgroundColor : null;" % (slot, box))


def tap_plan(driver, x, y):
    """A tap where plan position (x, y) is on the page, as a finger gives it."""
    at = driver.execute_script(
        "const z = korviShare.zoom, r = document.getElementById('mapView').getBoundingClientRect();"
        "return [r.left + z.x + arguments[0] * z.s, r.top + z.y + arguments[1] * z.s];", x, y)
    actions = ActionChains(driver)
    actions.w3c_actions.pointer_action.move_to_location(int(at[0]), int(at[1]))
    actions.w3c_actions.pointer_action.click()
    actions.perform()


def status(url):
    try:
        return urllib.request.urlopen(url, timeout=5).status
    except urllib.error.HTTPError as e:
        return e.code


class SharedPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (os.path.exists(CHROMIUM) and os.path.exists(CHROMEDRIVER)):
            raise unittest.SkipTest("chromium or chromium-driver is not installed")
        cls.dir = tempfile.mkdtemp(prefix="korvi-share-")
        cls.processes = []
        try:
            cls.start()
        except BaseException:
            cls.tearDownClass()  # unittest does not when set-up fails: stop what was started
            raise

    @classmethod
    def start(cls):
        cls.layout = cls.start_readers("site")
        cls.window = cls.spawn([FIXTURE, cls.layout], stdin=subprocess.PIPE)
        cls.links = {}
        for _ in range(2):
            kind, url = cls.window.stdout.readline().strip().split(": ", 1)
            cls.links[kind] = url
        cls.port = int(cls.links["view"].split("/")[2].split(":")[1])
        cls.proxy = Proxy(cls.port)
        cls.browser = start_browser(os.path.join(cls.dir, "chromium"))

    @classmethod
    def start_readers(cls, name):
        """Two simulated readers on free ports and a layout NAME.ini for them beside the plan."""
        sim = cls.spawn([SIM,
                         "--reader", "model=QL,tcp=0,address=127.0.0.1,tag=%s:180:10,tag=%s:90:10" % (TAG1, TAG2),
                         "--reader", "model=RM800,tcp=0,address=127.0.0.1,tag=%s:210:10" % TAG1])
        ready = sim.stdout.readline().split()
        assert ready and ready[0] == "READY", ready
        ports = [link.rsplit(":", 1)[1] for link in ready[1:]]
        if not os.path.exists(os.path.join(cls.dir, "floorplan.jpg")):
            shutil.copy(FLOORPLAN, os.path.join(cls.dir, "floorplan.jpg"))
        layout = os.path.join(cls.dir, name + ".ini")
        with open(layout, "w") as f:
            f.write("[KORVI]\nPicture=floorplan.jpg\n"
                    "[KORVI001]\nName=Hall\nCommunication=127.0.0.1:%s\nTop=100\nLeft=100\nType=1\n"
                    "[KORVI002]\nName=Kitchen\nCommunication=127.0.0.1:%s\nTop=100\nLeft=400\nType=2\n"
                    "[TAG01]\n01=%s\n[TAG02]\n01=%s\n" % (ports[0], ports[1], TAG1, TAG2))
        return layout

    @classmethod
    def spawn(cls, command, stdin=None):
        p = subprocess.Popen(command, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        cls.processes.append(p)
        return p

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "browser", None):
            cls.browser.quit()
        if getattr(cls, "proxy", None):
            cls.proxy.close()
        for p in reversed(getattr(cls, "processes", [])):
            if p.stdin:
                p.stdin.close()
            else:
                p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(getattr(cls, "dir", ""), ignore_errors=True)

    def via_proxy(self, url):
        return url.replace(":%d/" % self.port, ":%d/" % self.proxy.port)

    def test_forbidden_without_token(self):
        base = "http://127.0.0.1:%d" % self.port
        token = self.links["view"].split("/")[3]
        near_miss = token[:-1] + ("1" if token.endswith("0") else "0")  # one digit off
        for path in ("/", "/app.js", "/" + near_miss + "/", "/ws"):
            self.assertEqual(status(base + path), 403, path)
        self.assertEqual(status(self.links["view"] + "..%2Fapp.js"), 404)
        self.browser.get(base + "/")
        self.assertIn("Forbidden", self.browser.find_element(By.TAG_NAME, "body").text)
        self.assertEqual(self.browser.find_elements(By.ID, "stage"), [])

    def test_live_boxes_details_and_table(self):
        b = self.browser
        b.get(self.via_proxy(self.links["view"]))
        wait_for(lambda: box_colour(b, 1, 1) == DARK_GREEN and box_colour(b, 1, 2) == RED
                 and box_colour(b, 2, 1) == NAVY, what="the simulator's colours")
        self.assertEqual(b.find_element(By.ID, "live").text, "live")
        self.assertIn("Running", b.find_element(By.ID, "run").text)
        names = [e.text for e in b.find_elements(By.CSS_SELECTOR, ".reader .name")]
        self.assertEqual(names, ["Hall", "Kitchen"])
        # The plan fills the width of a phone.
        plan_width = b.execute_script("return document.getElementById('plan').getBoundingClientRect().width")
        self.assertAlmostEqual(plan_width, 390, delta=2)
        self.assertTrue(b.execute_script("return document.getElementById('plan').naturalWidth > 0"))
        # A view link has no survey buttons.
        self.assertFalse(b.find_element(By.ID, "take").is_displayed())

        # Tap a reader: its link state and last values with ages.
        b.find_element(By.CSS_SELECTOR, '.reader[data-slot="2"]').click()
        details = wait_for(lambda: b.find_element(By.ID, "details").text, what="details")
        self.assertIn("Kitchen", details)
        self.assertIn("connected", details)
        self.assertRegex(details, r"TAG 1\s+210, \d+ s ago")
        self.assertIn("not heard", details)  # Kitchen does not hear TAG 2

        b.find_element(By.ID, "tabTable").click()
        rows = b.find_elements(By.CSS_SELECTOR, "#table tbody tr")
        self.assertEqual([r.find_elements(By.TAG_NAME, "td")[0].text for r in rows], ["Hall", "Kitchen"])
        cells = rows[0].find_elements(By.TAG_NAME, "td")
        self.assertEqual(cells[2].text, "180")
        self.assertEqual(cells[2].value_of_css_property("background-color").replace("rgba", "rgb").replace(", 1)", ")"),
                         DARK_GREEN)
        b.find_element(By.ID, "tabMap").click()

    def test_page_in_the_phones_language(self):
        # A Taiwanese phone: every text of the page in Traditional Chinese, the program's refusal
        # of a tap on a reader in the page's words; the same page in English on an English phone.
        b = start_browser(os.path.join(self.dir, "chromium-zh"), languages="zh-TW,zh,en-US;q=0.8")
        try:
            b.get(self.via_proxy(self.links["survey"]))
            wait_for(lambda: b.find_element(By.ID, "take").is_enabled() and box_colour(b, 1, 1) == DARK_GREEN,
                     what="the survey buttons")
            self.assertEqual(b.execute_script("return document.documentElement.lang"), "zh-TW")
            text = lambda id: b.find_element(By.ID, id).text
            self.assertEqual([text(i) for i in ("tabMap", "tabTable", "take", "undo", "fit", "live")],
                             ["平面圖", "讀取器", "取點", "復原上一點", "整張平面圖", "即時"])
            self.assertRegex(text("run"), r"^執行中 · TAG 1 \d+，TAG 2 \d+$")
            self.assertEqual(text("surveyNote"), "0 個點")
            b.find_element(By.CSS_SELECTOR, '.reader[data-slot="2"]').click()
            details = wait_for(lambda: text("details"), what="details")
            self.assertIn("已連線", details)
            self.assertRegex(details, r"TAG 1\s+210，\d+ 秒前")
            self.assertIn("未收到", details)
            b.find_element(By.CSS_SELECTOR, "#details .close").click()
            # Take point, then a tap on Hall's panel: refused by the program, worded by the page.
            b.find_element(By.ID, "take").click()
            self.assertEqual(text("surveyNote"), "請點選您所在的位置。")
            tap_plan(b, 110, 110)
            self.assertEqual(wait_for(lambda: text("surveyNote").startswith("已拒絕") and text("surveyNote"),
                                      what="the refusal"),
                             "已拒絕：該處有讀取器或測點；請點選旁邊的平面圖")
            if os.environ.get("KORVI_SHARE_SCREENSHOT_ZH"):
                b.save_screenshot(os.environ["KORVI_SHARE_SCREENSHOT_ZH"])
            b.find_element(By.ID, "tabTable").click()
            headers = [h.text for h in b.find_elements(By.CSS_SELECTOR, "#table th")]
            self.assertEqual(headers, ["讀取器", "連線", "TAG 1", "經過", "TAG 2", "經過", "回報數"])
            cells = b.find_elements(By.CSS_SELECTOR, "#table tbody tr td")
            self.assertEqual(cells[1].text, "已連線")
            # An old link says why in the phone's language too.
            b.get("http://127.0.0.1:%d/" % self.port)
            self.assertIn("此連結無效", b.find_element(By.TAG_NAME, "body").text)
        finally:
            b.quit()
        # The shared browser asks for English.
        self.browser.get(self.via_proxy(self.links["survey"]))
        wait_for(lambda: self.browser.find_element(By.ID, "take").is_enabled(), what="the English page")
        self.assertEqual(self.browser.execute_script("return document.documentElement.lang"), "en")
        self.assertEqual([self.browser.find_element(By.ID, i).text for i in ("tabMap", "take", "surveyNote")],
                         ["Map", "Take point", "0 points"])

    def test_wheel_zooms_and_drag_pans(self):
        b = self.browser
        b.get(self.via_proxy(self.links["view"]))
        wait_for(lambda: box_colour(b, 1, 1) == DARK_GREEN, what="the page")
        zoom = lambda: b.execute_script("return [korviShare.zoom.s, korviShare.zoom.x, korviShare.zoom.y]")
        s0, _, _ = zoom()
        # A real wheel turn through the browser's input (this selenium's wheel action is refused
        # by this chromedriver).
        b.execute_cdp_cmd("Input.dispatchMouseEvent",
                          {"type": "mouseWheel", "x": 195, "y": 400, "deltaX": 0, "deltaY": -300})
        s1, x1, y1 = wait_for(lambda: zoom() if zoom()[0] > s0 * 1.2 else None, what="zoom in")
        # The plan point under the wheel stays where it was.
        self.assertAlmostEqual((195 - x1) / s1, (195 - 0) / s0, delta=3)
        actions = ActionChains(b)
        actions.w3c_actions.pointer_action.move_to_location(200, 500).pointer_down()
        actions.w3c_actions.pointer_action.move_to_location(150, 450).move_to_location(100, 400).pointer_up()
        actions.perform()
        s2, x2, y2 = zoom()
        self.assertEqual(s2, s1)
        self.assertAlmostEqual(x2 - x1, -100, delta=2)
        self.assertAlmostEqual(y2 - y1, -100, delta=2)
        self.assertTrue(b.find_element(By.ID, "details").get_attribute("hidden"))  # a drag is no tap

    def test_fit_and_zoom_limits(self):
        b = self.browser
        b.get(self.via_proxy(self.links["view"]))
        wait_for(lambda: box_colour(b, 1, 1) == DARK_GREEN, what="the page")
        zoom = lambda: b.execute_script("return korviShare.zoom.s")
        rect = lambda el: b.execute_script(
            "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
            "return [r.left, r.top, r.right, r.bottom];", el)

        def wheel(delta):
            b.execute_cdp_cmd("Input.dispatchMouseEvent",
                              {"type": "mouseWheel", "x": 195, "y": 400, "deltaX": 0, "deltaY": delta})

        # Zooming in stops at 400 %.
        for _ in range(12):
            wheel(-600)
        wait_for(lambda: zoom() == 4, what="400 %")
        # "Fit plan" shows the whole plan and every reader.
        b.find_element(By.ID, "fit").click()
        fit = b.execute_script("return korviShare.fitScale()")
        wait_for(lambda: abs(zoom() - fit) < 1e-9, what="fit")
        view = rect("mapView")
        plan = rect("plan")
        self.assertTrue(plan[0] >= view[0] - 1 and plan[1] >= view[1] - 1 and plan[2] <= view[2] + 1
                        and plan[3] <= view[3] + 1, (plan, view))
        for reader in b.find_elements(By.CSS_SELECTOR, ".reader"):
            r = b.execute_script("const r = arguments[0].getBoundingClientRect(); return [r.right, r.bottom];", reader)
            self.assertTrue(r[0] <= view[2] + 1 and r[1] <= view[3] + 1)
        # Zooming out stops at fit (the plan is larger than the phone).
        for _ in range(12):
            wheel(600)
        time.sleep(0.3)
        self.assertAlmostEqual(zoom(), min(fit, 1), delta=1e-9)

    def test_tap_takes_survey_point_and_undo(self):
        b = self.browser
        b.get(self.via_proxy(self.links["survey"]))
        wait_for(lambda: b.find_element(By.ID, "take").is_enabled() and box_colour(b, 1, 1) == DARK_GREEN,
                 what="the survey buttons")
        b.find_element(By.ID, "take").click()
        tap_plan(b, 300, 300)
        survey_file = os.path.join(self.dir, "site.survey.csv")  # beside the layout

        def rows():
            if not os.path.exists(survey_file):
                return []
            with open(survey_file, newline="", encoding="utf-8") as f:
                return list(csv.DictReader(f))
        points = wait_for(lambda: rows(), what="a point in the survey file")
        self.assertEqual({r["point"] for r in points}, {"1"})
        # Page pixels are rounded to plan pixels: within one plan pixel per page pixel.
        self.assertLessEqual(abs(int(points[0]["x"]) - 300), 2)
        self.assertLessEqual(abs(int(points[0]["y"]) - 300), 2)
        hall = next(r for r in points if r["reader"] == "Hall")
        self.assertEqual(hall["value"], "180")
        wait_for(lambda: b.find_elements(By.CSS_SELECTOR, '.point[data-n="1"]'), what="the dot on the page")
        if os.environ.get("KORVI_SHARE_SCREENSHOT"):
            b.save_screenshot(os.environ["KORVI_SHARE_SCREENSHOT"])

        b.find_element(By.ID, "undo").click()
        wait_for(lambda: not rows(), what="the point removed from the file")
        wait_for(lambda: not b.find_elements(By.CSS_SELECTOR, ".point"), what="the dot removed")

    def test_reconnects_after_the_connection_drops(self):
        b = self.browser
        b.get(self.via_proxy(self.links["view"]))
        wait_for(lambda: b.find_element(By.TAG_NAME, "body").get_attribute("data-live") == "1", what="live")
        self.proxy.drop()
        wait_for(lambda: b.find_element(By.TAG_NAME, "body").get_attribute("data-live") == "0", what="not live")
        self.assertIn("not live", b.find_element(By.ID, "live").text)
        time.sleep(1.5)
        self.proxy.resume()
        wait_for(lambda: b.find_element(By.TAG_NAME, "body").get_attribute("data-live") == "1", 20, what="live again")
        # Live for real: the boxes come anew after the reconnect.
        b.execute_script("document.querySelector('.reader[data-slot=\"1\"] .box').style.background = 'rgb(1, 2, 3)'")
        wait_for(lambda: box_colour(b, 1, 1) == DARK_GREEN, what="boxes after the reconnect")

    def test_boxes_keep_their_size_on_a_large_plan(self):
        # A 1,600 x 1,200 plan on a 390-px phone, shared by an unattended run with readers of its own.
        layout = self.start_readers("large")
        write_bmp(os.path.join(self.dir, "large.bmp"), 1600, 1200)
        with open(layout) as f:
            text = f.read().replace("Picture=floorplan.jpg", "Picture=large.bmp")
        text = text.replace("Top=100\nLeft=400", "Top=900\nLeft=1500")  # Kitchen near the far corner
        with open(layout, "w") as f:
            f.write(text)
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        run = self.spawn([PROGRAM, "--headless", layout, "--web", "127.0.0.1:%d" % port, "--duration", "60"])
        links = dict(run.stderr.readline().strip().split(": ", 1) for _ in range(2))
        b = self.browser
        b.get(links["view"])
        wait_for(lambda: box_colour(b, 2, 1) == NAVY, what="the boxes")
        self.assertTrue(b.execute_script("return document.getElementById('plan').naturalWidth") == 1600)

        def measure():
            return b.execute_script(
                "const v = document.getElementById('mapView').getBoundingClientRect(), z = korviShare.zoom;"
                "return [...korviShare.state.readers.values()].map(r => {"
                "  const box = r.boxes[0].getBoundingClientRect(), name = r.el.querySelector('.name');"
                "  const e = r.el.getBoundingClientRect();"
                "  return {w: box.width, h: box.height, name: name.getBoundingClientRect().height,"
                "          dx: e.left - (v.left + z.x + r.x * z.s), dy: e.top - (v.top + z.y + r.y * z.s),"
                "          right: e.right - v.right, bottom: e.bottom - v.bottom};"
                "});")

        def check(where):
            for r in measure():
                self.assertGreaterEqual(r["w"], 36, where)  # as in the window: 40 x 40 with both boxes
                self.assertGreaterEqual(r["h"], 18, where)
                self.assertGreaterEqual(r["name"], 12, where)
                self.assertAlmostEqual(r["dx"], 0, delta=1, msg=where)
                self.assertAlmostEqual(r["dy"], 0, delta=1, msg=where)

        check("fitted to the width")
        self.assertLess(b.execute_script("return korviShare.zoom.s"), 0.3)
        b.find_element(By.ID, "fit").click()
        check("fit")
        for r in measure():  # every reader whole in view at fit
            self.assertLessEqual(r["right"], 1)
            self.assertLessEqual(r["bottom"], 1)
        for _ in range(6):
            b.execute_cdp_cmd("Input.dispatchMouseEvent",
                              {"type": "mouseWheel", "x": 195, "y": 400, "deltaX": 0, "deltaY": -600})
        wait_for(lambda: b.execute_script("return korviShare.zoom.s") > 1.5, what="zoomed in")
        check("zoomed in")
        run.send_signal(2)
        run.communicate(timeout=20)

    def test_unattended_run_shares_too(self):
        # Readers of its own: a simulated reader serves one receiver at a time.
        layout = self.start_readers("unattended")
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()

        def share():
            run = self.spawn([PROGRAM, "--headless", layout, "--web", "127.0.0.1:%d" % port, "--duration", "60"])
            links = dict(run.stderr.readline().strip().split(": ", 1) for _ in range(2))
            self.assertEqual(set(links), {"view", "survey"})
            return run, links

        run, links = share()
        # On a desktop browser this time.
        b = start_browser(os.path.join(self.dir, "chromium-desktop"), phone=False)
        try:
            b.get(links["survey"])
            wait_for(lambda: box_colour(b, 2, 1) == NAVY, what="the unattended run's boxes")
            self.assertTrue(b.execute_script("return document.getElementById('plan').naturalWidth > 0"))
            width = b.execute_script("return [document.getElementById('plan').getBoundingClientRect().width,"
                                     " document.getElementById('mapView').clientWidth]")
            self.assertAlmostEqual(width[0], width[1], delta=2)
            self.assertFalse(b.find_element(By.ID, "take").is_enabled())  # no survey without the window

            run.send_signal(2)
            out, err = run.communicate(timeout=20)
            token = links["view"].split("/")[3]
            self.assertNotIn(token, out + err)  # only in the two link lines, read above
            wait_for(lambda: b.find_element(By.TAG_NAME, "body").get_attribute("data-live") == "0", what="not live")

            # A new share on the same port has new links: the old page is refused and says so.
            again, new_links = share()
            self.assertNotEqual(new_links["view"], links["view"])
            wait_for(lambda: b.find_element(By.ID, "live").text == "link ended", 20, what="the link ended")
            again.send_signal(2)
            again.communicate(timeout=20)
        finally:
            b.quit()

    def test_unattended_run_shows_where_the_tag_is(self):
        # --locate-tags: TAG 1's dot between Hall (180) and Kitchen (210), nearer Kitchen; TAG 2,
        # heard by Hall alone, has its own dot; the run's end takes them away.
        layout = self.start_readers("located")
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        run = self.spawn([PROGRAM, "--headless", layout, "--web", "127.0.0.1:%d" % port, "--duration", "60",
                          "--locate-tags"])
        links = dict(run.stderr.readline().strip().split(": ", 1) for _ in range(2))
        b = self.browser
        b.get(links["view"])

        def dot(box):
            return b.execute_script(
                "const el = document.querySelector('.tagpos[data-box=\"' + arguments[0] + '\"]');"
                "if (el.hidden) return null;"
                "const v = document.getElementById('mapView').getBoundingClientRect(), z = korviShare.zoom;"
                "const e = el.getBoundingClientRect();"
                "return {x: (e.left + e.width / 2 - v.left - z.x) / z.s, y: (e.top + e.height / 2 - v.top - z.y) / z.s,"
                "        w: e.width};", box)

        hall, kitchen = 116, 416  # the markers' centres
        # Once both readers have been heard (the first estimate may come from Hall alone).
        first = wait_for(lambda: (d := dot(1)) and d["x"] > (hall + kitchen) / 2 and d, what="TAG 1's dot near Kitchen")
        self.assertLess(first["x"], kitchen + 60, first)
        self.assertGreaterEqual(first["w"], 16)
        self.assertTrue(wait_for(lambda: dot(2), what="TAG 2's dot"))
        run.send_signal(2)
        run.communicate(timeout=20)
        wait_for(lambda: dot(1) is None and dot(2) is None, what="the dots gone with the run")


if __name__ == "__main__":
    FIXTURE, SIM, PROGRAM, FLOORPLAN = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main(verbosity=2)
