"""The form example in a real browser: headless Chromium fills the order
form served by lighttpd, submits it, and checks that the answer shows the
submitted choices remembered, non-Latin text (the example declares its text
UTF-8) coming back unchanged, submitted markup coming back as inert text
(escaped in the field values, the text area and the template's substituted
form variable), and that an attached file (the form is sent as
multipart/form-data) is described by its name, size and type.
"""

import os
import shutil
import tempfile
import unittest

from browser import chromium, page_replaced
from servers import WebServer, build_dir, example_program

MARKUP_NAME = '<script>window.pwned=1</script>"><b>x'
MARKUP_NOTES = "</TEXTAREA><script>window.pwned=2</script><b>y</b>"
# Latin with a diaeresis, Greek and Chinese (typed by ChromeDriver, which
# types only characters of the Basic Multilingual Plane).
NAME = "Zo\u00eb \u0391\u03b8\u03b7\u03bd\u03ac \u674e\u5c0f\u9f8d"
NOTES = "\u0440\u0443\u0441\u0441\u043a\u0438\u0439\n\u05e2\u05d1\u05e8\u05d9\u05ea"
WAIT_SECONDS = 30


class FormInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        program = example_program("form")
        template = os.path.join(build_dir(), "examples", "form.htm")
        cls.web = WebServer("lighttpd", {"form": program}, files={"form.htm": template})
        cls.web.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.web.__exit__(None, None, None)

    def setUp(self):
        # Imported here so that a missing binding skips (or fails in CI)
        # through chromium() rather than at import time.
        self.browser_cm = chromium()
        self.driver = self.browser_cm.__enter__()
        self.addCleanup(self.browser_cm.__exit__, None, None, None)
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select, WebDriverWait
        from selenium.webdriver.support import expected_conditions
        self.By, self.Select, self.Wait, self.EC = By, Select, WebDriverWait, expected_conditions

    # ---- helpers ----

    def field(self, name):
        return self.driver.find_element(self.By.NAME, name)

    def attribute(self, element, name):
        """The attribute as the markup set it (not the live property)."""
        return self.driver.execute_script("return arguments[0].getAttribute(arguments[1])", element, name)

    def chosen(self, name):
        return [o.get_attribute("value") for o in self.Select(self.field(name)).all_selected_options]

    def fill_and_submit(self, name, password, colour, sizes, notes, attachment=None):
        self.replace_text(self.field("Customer"), name)
        self.replace_text(self.field("Password"), password)
        self.Select(self.field("Colour")).select_by_value(colour)
        sizes_list = self.Select(self.field("Sizes"))
        sizes_list.deselect_all()
        for size in sizes:
            sizes_list.select_by_value(size)
        self.replace_text(self.field("Notes"), notes)
        if attachment:
            self.field("Attachment").send_keys(attachment)
        page = self.driver.find_element(self.By.TAG_NAME, "html")
        self.field("Send").click()
        # The answer is a new document: wait for the old one to go and the
        # summary, written only for a POST, to arrive.
        self.Wait(self.driver, WAIT_SECONDS).until(page_replaced(page))
        self.Wait(self.driver, WAIT_SECONDS).until(
            self.EC.presence_of_element_located((self.By.ID, "summary")))

    def replace_text(self, element, text):
        element.clear()
        element.send_keys(text)

    # ---- tests ----

    def test_first_page_shows_defaults(self):
        self.driver.get(self.web.url("form"))
        self.assertEqual(self.driver.title, "Calvane order form")
        self.assertEqual(self.chosen("Colour"), ["green"])
        self.assertEqual(self.chosen("Sizes"), [])
        self.assertEqual(self.field("Customer").get_property("value"), "")
        self.assertEqual(self.attribute(self.field("Origin"), "value"), "order-form")
        self.assertEqual(self.driver.find_elements(self.By.ID, "summary"), [])

    def test_submitted_choices_are_remembered(self):
        self.driver.get(self.web.url("form"))
        self.fill_and_submit(NAME, "secret", "blue", ["M", "XL"], NOTES)
        self.assertEqual(self.driver.execute_script("return document.characterSet"), "UTF-8")
        self.assertEqual(self.field("Customer").get_property("value"), NAME)
        self.assertEqual(self.chosen("Colour"), ["blue"])
        self.assertEqual(self.chosen("Sizes"), ["M", "XL"])
        # Each remembered line of a text area ends with a line break.
        self.assertEqual(self.field("Notes").get_property("value"), NOTES + "\n")
        self.assertEqual(self.field("Password").get_property("value"), "")
        self.assertEqual(self.attribute(self.field("Origin"), "value"), "order-form")
        self.assertEqual(self.driver.find_element(self.By.ID, "summary").text,
                         "Order for " + NAME + ": colour blue, sizes M, XL.")
        self.assertEqual(self.driver.find_element(self.By.ID, "echo").text, "Name as sent: " + NAME)
        self.assertEqual(self.driver.find_element(self.By.ID, "upload").text, "No file attached.")

    def test_attached_file_is_described(self):
        folder = tempfile.mkdtemp(prefix="calvane-attach-")
        self.addCleanup(shutil.rmtree, folder, True)
        # The browser sends the name in the page's charset (UTF-8), and the
        # page shows it as it came.
        path = os.path.join(folder, "order notes \u00e9t\u00e9 \u674e.txt")
        content = b"line one\r\nline two\r\n" * 500
        with open(path, "wb") as f:
            f.write(content)
        self.driver.get(self.web.url("form"))
        self.fill_and_submit("Ann", "", "red", ["L"], "see file", attachment=path)
        text = lambda id: self.driver.find_element(self.By.ID, id).text
        self.assertEqual(text("upload-name"), "order notes \u00e9t\u00e9 \u674e.txt")
        self.assertEqual(text("upload-size"), str(len(content)))
        self.assertEqual(text("upload-type"), "text/plain")
        # The other fields came in the same multipart body.
        self.assertEqual(text("summary"), "Order for Ann: colour red, sizes L.")
        self.assertEqual(self.field("Notes").get_property("value"), "see file\n")

    def test_submitted_markup_comes_back_inert(self):
        self.driver.get(self.web.url("form"))
        self.fill_and_submit(MARKUP_NAME, "", "red", ["S"], MARKUP_NOTES)
        self.assertIsNone(self.driver.execute_script("return window.pwned"))
        self.assertEqual(self.driver.find_elements(self.By.TAG_NAME, "script"), [])
        # The template's own <B> is the only one: no submitted element exists.
        bold = self.driver.find_elements(self.By.TAG_NAME, "b")
        self.assertEqual(len(bold), 1)
        self.assertEqual(bold[0].text, MARKUP_NAME)
        name = self.field("Customer")
        self.assertEqual(self.attribute(name, "value"), MARKUP_NAME)
        self.assertEqual(name.get_property("value"), MARKUP_NAME)
        self.assertEqual(self.field("Notes").get_property("value"), MARKUP_NOTES + "\n")
        self.assertEqual(len(self.driver.find_elements(self.By.TAG_NAME, "textarea")), 1)
        self.assertEqual(self.chosen("Colour"), ["red"])
        self.assertEqual(self.chosen("Sizes"), ["S"])
        self.assertIn("Order for " + MARKUP_NAME + ":",
                      self.driver.find_element(self.By.ID, "summary").text)


if __name__ == "__main__":
    unittest.main()
