"""Headless Chromium for browser tests, driven through Selenium with
Debian's chromium, chromium-driver and python3-selenium.

    with chromium() as driver:
        driver.get(web.url("form"))

A missing browser, driver or binding skips the test, except with CI=true,
where it fails.
"""

import contextlib
import os
import shutil
import tempfile
import unittest

from servers import in_ci

CHROMIUM_CANDIDATES = ("/usr/bin/chromium", "/usr/bin/chromium-browser")
DRIVER_CANDIDATES = ("/usr/bin/chromedriver",)


def _unavailable(message):
    if in_ci():
        raise RuntimeError(message + "; CI requires the browser")
    raise unittest.SkipTest(message)


def _first_existing(candidates, name):
    for path in candidates:
        if os.access(path, os.X_OK):
            return path
    return shutil.which(name)


@contextlib.contextmanager
def chromium(page_load_timeout=30):
    """A headless Chromium WebDriver, quit on exit."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        _unavailable("python3-selenium is not installed (run the tests with Debian's python3)")
    binary = _first_existing(CHROMIUM_CANDIDATES, "chromium")
    driver_path = _first_existing(DRIVER_CANDIDATES, "chromedriver")
    if not binary or not driver_path:
        _unavailable("chromium or chromium-driver is not installed")

    options = Options()
    options.binary_location = binary
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--no-first-run", "--window-size=1024,768",
                # The tests talk to 127.0.0.1 only: no updates, sync, QUIC
                # or other traffic of the browser's own.
                "--disable-quic", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"):
        options.add_argument(arg)
    # A fresh profile per browser, so no state carries from one test to the next.
    profile = tempfile.mkdtemp(prefix="calvane-chromium-")
    options.add_argument("--user-data-dir=" + profile)
    try:
        # The driver path is given so that Selenium never tries to fetch one.
        driver = webdriver.Chrome(service=Service(executable_path=driver_path), options=options)
        try:
            driver.set_page_load_timeout(page_load_timeout)
            yield driver
        finally:
            driver.quit()
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def page_replaced(element):
    """A wait condition: true once element's document has been replaced by
    a new page. Chromium answers a question about a node of the old
    document with "stale element" or, while the new one is being built,
    with an inspector error saying the node does not belong to the
    document; both mean the old page is gone."""
    from selenium.common.exceptions import StaleElementReferenceException, WebDriverException

    def gone(_driver):
        try:
            element.is_enabled()
            return False
        except StaleElementReferenceException:
            return True
        except WebDriverException as e:
            if "does not belong to the document" in str(e):
                return True
            raise
    return gone
