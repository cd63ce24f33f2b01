"""The live page in headless Chromium on loopback: a headless run of
varnello-cli serves it; the page must show the measurement moving, refuse
a visit without the token, update within 100 ms of the hand-over, and show
the reconnecting banner when the server goes away. Saves a screenshot.

Every wait is bounded; the measuring run is stopped (SIGINT) at the end."""

import http.client
import os
import re
import signal
import ssl
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CLI = os.environ["VARNELLO_CLI"]
SHOT = os.environ.get("VMF_LIVE_SCREENSHOT", "live-page.png")


def wait_until(what, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = what()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting")


def start_run(folder, extra=()):
    token_file = os.path.join(folder, "token")
    with open(token_file, "w") as f:
        f.write("browser-test-token-27\n")
    err = open(os.path.join(folder, "stderr.txt"), "w+")
    proc = subprocess.Popen(
        [CLI, "acquire", "--bench", "0:head:SN000001;1:head:SN000002",
         "--exposure", "5000", "--count", "20000", "--serve", "127.0.0.1:0",
         "--token-file", token_file, "--token-always", *extra,
         "--out", os.path.join(folder, "run.vqdata")],
        stderr=err, stdout=subprocess.DEVNULL)

    def url():
        err.seek(0)
        m = re.search(r"live view: (\S+)", err.read())
        return m.group(1) if m else None

    return proc, wait_until(url, 15)


def browser(insecure=False):
    options = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1000,1200",
                "--disable-dev-shm-usage", "--no-first-run", "--lang=ja"):
        options.add_argument(arg)
    options.binary_location = "/usr/bin/chromium"
    if insecure:
        options.set_capability("acceptInsecureCerts", True)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def stop(proc):
    proc.send_signal(signal.SIGINT)
    try:
        proc.wait(30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def check_live_page(driver, url):
    driver.get(url)
    first = wait_until(lambda: re.fullmatch(r"\d+", driver.execute_script(
        "return document.body.dataset.record || ''")))
    pixels = driver.execute_script("return document.getElementById('spectrum').toDataURL()")
    time.sleep(1.0)
    second = driver.execute_script("return document.body.dataset.record")
    assert int(second) > int(first.group(0)), (first.group(0), second)
    assert driver.execute_script(
        "return document.getElementById('spectrum').toDataURL()") != pixels
    assert driver.find_element("id", "state").text == "測定中"
    assert driver.find_element("id", "info").text.startswith("average=")
    assert driver.find_element("id", "banner").is_displayed() is False
    return driver.execute_script("return window.liveStats")


def main():
    with tempfile.TemporaryDirectory() as folder:
        proc, url = start_run(folder)
        driver = browser()
        try:
            base = url.split("?")[0]
            # Without the token: refused, and the page says so.
            driver.get(base)
            assert "アクセスが拒否されました (401)" in driver.find_element("id", "denied").text

            stats = check_live_page(driver, url)
            time.sleep(2.0)  # more updates for the delay figures
            stats = driver.execute_script("return window.liveStats")
            delays = sorted(stats["delays"])
            median = statistics.median(delays)
            p95 = delays[int(len(delays) * 0.95) - 1]
            print(f"page updates {stats['updates']}, delay after hand-over: "
                  f"median {median} ms, 95th percentile {p95} ms, max {delays[-1]} ms")
            assert median <= 100, median
            driver.save_screenshot(SHOT)

            # The server goes away: the banner says the page reconnects.
            stop(proc)
            wait_until(lambda: driver.find_element("id", "banner").is_displayed(), 15)
        finally:
            driver.quit()
            if proc.poll() is None:
                stop(proc)

        # HTTPS with a certificate made here: the page and its stream work.
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
        proc, url = start_run(folder, ["--cert", cert, "--key", key])
        assert url.startswith("https://"), url
        driver = browser(insecure=True)
        try:
            check_live_page(driver, url)
            port = int(re.search(r":(\d+)/", url).group(1))
            # Plain HTTP to the TLS port is cut off, answered with nothing...
            plain = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            try:
                plain.request("GET", "/api/v1/status")
                raise AssertionError(f"plain HTTP answered {plain.getresponse().status}")
            except (ConnectionError, http.client.HTTPException, OSError):
                pass
            # ...and the server goes on serving HTTPS.
            tls = http.client.HTTPSConnection("127.0.0.1", port, timeout=10,
                                              context=ssl._create_unverified_context())
            tls.request("GET", "/api/v1/status",
                        headers={"Authorization": "Bearer browser-test-token-27"})
            assert tls.getresponse().status == 200
        finally:
            driver.quit()
            stop(proc)
    print("ok")


if __name__ == "__main__":
    sys.exit(main())
