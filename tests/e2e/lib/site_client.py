"""A small client for the sample site in the e2e scripts: keeps the session cookie,
reads the form token from the last page it loaded and sends it (with the site's
Origin) on every POST, as a browser on the site's own pages does."""
import html
import http.client
import re
import urllib.parse


class Site:
    def __init__(self, port):
        self.port = port
        self.origin = f"http://127.0.0.1:{port}"
        self.cookie = None
        self.token = None

    def request(self, method, path, body=None, headers=None, cookie=True):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        h = dict(headers or {})
        if cookie and self.cookie and "Cookie" not in h:
            h["Cookie"] = self.cookie
        conn.request(method, path, body=body, headers=h)
        r = conn.getresponse()
        text = r.read().decode("utf-8", "replace")
        for k, v in r.getheaders():
            if k.lower() == "set-cookie" and cookie:
                self.cookie = v.split(";", 1)[0]
        m = re.search(r'name="csrf_token" value="([^"]*)"|<meta name="csrf-token" content="([^"]*)"', text)
        if m:
            self.token = m.group(1) or m.group(2)
        conn.close()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, text

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post(self, path, fields, token=True, origin=True, headers=None):
        """POSTs urlencoded `fields` (a dict or a list of pairs) with the token and Origin
        unless told not to; loads the home page first when no token is known yet."""
        if token and self.token is None:
            self.get("/")
        pairs = list(fields.items()) if isinstance(fields, dict) else list(fields)
        if token:
            pairs.append(("csrf_token", self.token))
        h = {"Content-Type": "application/x-www-form-urlencoded"}
        if origin:
            h["Origin"] = self.origin
        h.update(headers or {})
        return self.request("POST", path, body=urllib.parse.urlencode(pairs), headers=h)


def message(page):
    """The text of an error page's message paragraph."""
    m = re.search(r'id="message">(.*?)</p>', page, re.S)
    return html.unescape(m.group(1)) if m else ""
