"""The shop example in a real browser: headless Chromium pages through the
catalogue that the shop keeps in SQLite (served by lighttpd), filters it
with the category list, which remembers the choice, follows a product's
link, and sees a product name holding markup shown as text.
"""

import os
import tempfile
import unittest

from browser import chromium, page_replaced
from servers import WebServer, example_program

WAIT_SECONDS = 30
MARKUP_NAME = '<b>Bold</b> & "quoted" <script>document.title="pwned"</script>'


class ShopInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = tempfile.TemporaryDirectory(prefix="calvane-shop-")
        # The shop creates and fills its catalogue on the first request.
        env = {"SHOP_DB": os.path.join(cls.data.name, "shop.db")}
        cls.web = WebServer("lighttpd", {"shop": example_program("shop")}, env=env)
        cls.web.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.web.__exit__(None, None, None)
        cls.data.cleanup()

    def setUp(self):
        self.browser_cm = chromium()
        self.driver = self.browser_cm.__enter__()
        self.addCleanup(self.browser_cm.__exit__, None, None, None)
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select, WebDriverWait
        from selenium.webdriver.support import expected_conditions
        self.By, self.Select, self.Wait, self.EC = By, Select, WebDriverWait, expected_conditions

    # ---- helpers ----

    def rows(self):
        """(row number, product, category, price) of every data row."""
        out = []
        for tr in self.driver.find_elements(self.By.CSS_SELECTOR, "table tr")[1:]:
            cells = [td.text for td in tr.find_elements(self.By.TAG_NAME, "td")]
            out.append(tuple(cells[:4]))
        return out

    def follow(self, element):
        """Clicks and waits for the next page."""
        page = self.driver.find_element(self.By.TAG_NAME, "html")
        element.click()
        self.Wait(self.driver, WAIT_SECONDS).until(page_replaced(page))
        self.Wait(self.driver, WAIT_SECONDS).until(
            self.EC.presence_of_element_located((self.By.ID, "paging")))

    def category(self):
        return self.Select(self.driver.find_element(self.By.NAME, "category")).first_selected_option.text

    # ---- tests ----

    def test_paging_through_the_catalogue(self):
        self.driver.get(self.web.url("shop"))
        self.assertEqual(self.driver.title, "Calvane shop")
        first = self.rows()
        self.assertEqual([r[0] for r in first], ["1", "2", "3", "4", "5"])
        self.assertEqual(first[0][1:3], ("Assam", "Tea"))
        self.assertEqual(self.driver.find_elements(self.By.ID, "prev"), [])
        self.follow(self.driver.find_element(self.By.ID, "next"))
        second = self.rows()
        self.assertEqual([r[0] for r in second], ["6", "7", "8", "9", "10"])
        self.assertEqual(second[0][1], "Lapsang Souchong")
        self.follow(self.driver.find_element(self.By.ID, "prev"))
        self.assertEqual(self.rows(), first)

    def test_category_filter_is_remembered(self):
        self.driver.get(self.web.url("shop"))
        self.assertEqual(self.category(), "All")
        self.Select(self.driver.find_element(self.By.NAME, "category")).select_by_visible_text("Coffee")
        self.follow(self.driver.find_element(self.By.ID, "filter"))
        self.assertEqual(self.category(), "Coffee")
        rows = self.rows()
        self.assertEqual({r[2] for r in rows}, {"Coffee"})
        self.assertEqual(len(rows), 5)
        self.assertIn("5 products.", self.driver.find_element(self.By.ID, "paging").text)
        self.assertEqual(self.driver.find_elements(self.By.ID, "next"), [])
        # A product's link keeps the filter and names the product.
        self.follow(self.driver.find_element(self.By.LINK_TEXT, "Kona"))
        self.assertEqual(self.category(), "Coffee")
        self.assertEqual(self.driver.find_element(self.By.ID, "chosen").text, "You chose Kona for 24.00.")

    def test_markup_in_a_product_name_shows_as_text(self):
        self.driver.get(self.web.url("shop", query="category=Books"))
        names = [r[1] for r in self.rows()]
        self.assertIn(MARKUP_NAME, names)
        self.assertEqual(self.driver.title, "Calvane shop")
        self.assertEqual(self.driver.find_elements(self.By.TAG_NAME, "script"), [])
        # The only bold cells are the grid's own: the dear prices.
        bold = [b.text for b in self.driver.find_elements(self.By.CSS_SELECTOR, "td b")]
        self.assertEqual(bold, ["11.95", "29.00"])
        self.follow(self.driver.find_element(self.By.PARTIAL_LINK_TEXT, "<b>Bold</b>"))
        self.assertEqual(self.driver.find_element(self.By.ID, "chosen").text,
                         "You chose " + MARKUP_NAME + " for 1.00.")
        self.assertEqual(self.driver.title, "Calvane shop")


if __name__ == "__main__":
    unittest.main()
