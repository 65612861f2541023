"""File uploads through lighttpd (mod_cgi), nginx + fcgiwrap and Apache
(mod_cgid): the form example receives multipart/form-data bodies as a
browser sends them, shows the attached file's name, size and type, keeps
the plain fields, and leaves no stored upload behind once the request has
ended. A body the program cannot read is logged and answered all the same.
"""

import os
import re
import shutil
import tempfile
import unittest

import resident
from servers import KINDS, WebServer, build_dir, example_program

BOUNDARY = "----CalvaneTestBoundary7MA4YWxkTrZu0gW"
UPLOAD = re.compile(r'<P ID="upload">(.*?)</P>')
SUMMARY = re.compile(r'<P ID="summary">(.*?)</P>')
ATTACHED = re.compile(r'Attached: <SPAN ID="upload-name">(.*?)</SPAN>, <SPAN ID="upload-size">(\d+)</SPAN> bytes, '
                      r'<SPAN ID="upload-type">(.*?)</SPAN>\.')


def multipart(parts, boundary=BOUNDARY):
    """The body for parts: (name, value) fields and (name, filename, type, bytes) files."""
    out = b""
    for part in parts:
        out += b"--" + boundary.encode() + b"\r\n"
        if len(part) == 2:
            name, value = part
            out += b'Content-Disposition: form-data; name="%s"\r\n\r\n' % name.encode()
            out += value.encode("latin-1") + b"\r\n"
        else:
            name, filename, ctype, data = part
            out += b'Content-Disposition: form-data; name="%s"; filename="%s"\r\n' % (
                name.encode(), filename.encode("latin-1"))
            out += b"Content-Type: " + ctype.encode() + b"\r\n\r\n" + data + b"\r\n"
    return out + b"--" + boundary.encode() + b"--\r\n"


class UploadUnderServer:
    """The tests; one subclass per server kind sets KIND."""
    KIND = None

    @classmethod
    def setUpClass(cls):
        # Uploads go to $TMPDIR: a directory of the test's own, which every
        # server's CGI user can write, so that what is left in it shows.
        cls.uploads = tempfile.mkdtemp(prefix="calvane-uploads-")
        os.chmod(cls.uploads, 0o1777)
        # The template is found by the program's own name.
        template = os.path.join(build_dir(), "examples", "form.htm")
        programs = {"form": example_program("form"), "echo": example_program("echo")}
        cls.web = WebServer(cls.KIND, programs, env={"TMPDIR": cls.uploads}, files={"form.htm": template})
        cls.web.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.web.__exit__(None, None, None)
        shutil.rmtree(cls.uploads, ignore_errors=True)

    def post(self, body, content_type="multipart/form-data; boundary=" + BOUNDARY, program="form"):
        status, _, data = self.web.request("POST", program, body=body, headers={"Content-Type": content_type})
        self.assertEqual(status, 200, self.web.error_log())
        self.assertEqual(os.listdir(self.uploads), [], "an upload outlived its request")
        return data.decode("latin-1")

    def test_fields_and_an_attached_file(self):
        cases = [
            # file name, type, content: the page shows name, size and type
            ("list.csv", "text/csv", b"a,b\r\n1,2\r\n"),
            ("photo.png", "image/png", bytes(range(256)) * 1200),  # over the pipe's buffer
            ("../../etc/passwd", "text/plain", b"root"),  # reported, never used as a path
            ("empty.txt", "text/plain", b""),
        ]
        for filename, ctype, data in cases:
            with self.subTest(filename=filename):
                page = self.post(multipart([("Customer", "Ann <Lee>"), ("Colour", "blue"), ("Sizes", "S"),
                                            ("Sizes", "XL"), ("Attachment", filename, ctype, data),
                                            ("Send", "Send")]))
                self.assertEqual(SUMMARY.findall(page), ["Order for Ann &#60;Lee&#62;: colour blue, sizes S, XL."])
                attached = ATTACHED.findall(page)
                self.assertEqual(attached, [(filename, str(len(data)), ctype)], page)

    def test_the_form_value_names_the_stored_file(self):
        # echo shows the value itself: the upload was stored in $TMPDIR
        # under a random name (and post() saw it gone after the request).
        page = self.post(multipart([("a", "1"), ("f", "x y.txt", "text/plain", b"abc")]), program="echo")
        values = re.findall(r"\r\nForm:f=(.*)\r\n", page)
        self.assertEqual(len(values), 1, page)
        self.assertRegex(values[0], r"^\[%s/calvane-upload-[0-9a-f]{32}\] 3 text/plain binary \[x y\.txt\]$"
                         % re.escape(self.uploads))
        self.assertIn("\r\nForm:a=1\r\n", page)

    def test_no_file_chosen(self):
        # A browser sends the file field with an empty name and no content.
        page = self.post(multipart([("Customer", "Bo"), ("Attachment", "", "application/octet-stream", b"")]))
        self.assertEqual(UPLOAD.findall(page), ["No file attached."])
        self.assertIn("Order for Bo:", page)

    def test_bad_bodies_are_answered_and_logged(self):
        whole = multipart([("Customer", "Cy"), ("Attachment", "a.txt", "text/plain", b"x" * 5000)])
        cases = [
            # body, content type, shown customer, log text
            (whole[:-200], None, "Cy", "the body ends before its closing boundary; "
                                       "the request runs with the parts read before"),
            (whole, "multipart/form-data", "", "no valid boundary in the content type; "
                                               "the request runs without form data"),
            (whole.replace(b"Content-Disposition: form-data; name=\"Customer\"\r\n", b""), None, "",
             "a part without headers; the request runs without form data"),
        ]
        for body, ctype, customer, log in cases:
            with self.subTest(log=log):
                page = self.post(body, ctype or "multipart/form-data; boundary=" + BOUNDARY)
                self.assertIn("Order for %s:" % customer, page)
                self.assertEqual(UPLOAD.findall(page), ["No file attached."])
                self.assertIn(" : multipart/form-data: " + log + "\r\n", self.web.cgi_log())


# One test class per server kind: LighttpdUpload, NginxUpload, ApacheUpload.
for _kind in KINDS:
    _name = _kind.capitalize() + "Upload"
    globals()[_name] = type(_name, (UploadUnderServer, unittest.TestCase), {"KIND": _kind})


class FormSite(resident.Site):
    """The form example as a resident program under lighttpd."""

    def __init__(self, mode, uploads):
        self.program = "form"
        self.mode = mode
        template = os.path.join(build_dir(), "examples", "form.htm")
        self.web = WebServer("lighttpd", {"form": example_program("form")}, env={"TMPDIR": uploads},
                             files={"form.htm": template})


class ResidentUpload(unittest.TestCase):
    def test_uploads_through_the_resident_server(self):
        # The body reaches the server through the stub's request file; the
        # server deletes each upload when that request ends.
        for mode in ("ServerMode", "ServerThreadMode"):
            uploads = tempfile.mkdtemp(prefix="calvane-uploads-")
            self.addCleanup(shutil.rmtree, uploads, True)
            with self.subTest(mode=mode), FormSite(mode, uploads) as site:
                for i in range(3):
                    data = os.urandom(20000 + i)
                    body = multipart([("Customer", "R%d" % i), ("Attachment", "r.bin", "application/x-r", data)])
                    status, _, page = site.web.request(
                        "POST", "form", body=body,
                        headers={"Content-Type": "multipart/form-data; boundary=" + BOUNDARY})
                    page = page.decode("latin-1")
                    self.assertEqual(status, 200, site.web.error_log())
                    self.assertIn("Order for R%d:" % i, page)
                    self.assertEqual(ATTACHED.findall(page), [("r.bin", str(len(data)), "application/x-r")])
                    self.assertEqual(os.listdir(uploads), [])
                self.assertEqual(len(site.server_pids()), 1)


if __name__ == "__main__":
    unittest.main()
