"""A small HTTP(S) server for the tests of the download code.

Usage: http_test_server.py ROOT PORTFILE [CERT KEY]

Serves GET /NAME from ROOT/NAME (NAME may name a file in a sub-folder; ".."
is refused). Beside a file, ROOT/NAME.status holds another
status to answer with, ROOT/NAME.cut makes the reply announce 100 bytes more
than it sends, ROOT/NAME.nolength sends no Content-Length (the reply ends
with the connection), and ROOT/NAME.hang makes the server never answer. Every
request is logged to ROOT/requests.log as "PATH<TAB>USER-AGENT". The chosen
loopback port is written to PORTFILE once the server listens.
"""
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        root = self.server.root
        name = self.path.lstrip("/").split("?")[0]
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
        parts = name.split("/")
        base = os.path.join(root, *parts)
        if not name or ".." in parts or "" in parts or not os.path.isfile(base):
            self.send_error(404)
            return
        if os.path.exists(base + ".hang"):
            time.sleep(3600)
            return
        status = 200
        if os.path.exists(base + ".status"):
            with open(base + ".status") as f:
                status = int(f.read().strip())
        with open(base, "rb") as f:
            body = f.read()
        length = len(body) + (100 if os.path.exists(base + ".cut") else 0)
        self.send_response(status)
        if os.path.exists(base + ".nolength"):
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        if length != len(body):
            self.close_connection = True

    def log_message(self, *args):
        pass


def main():
    root, portfile = sys.argv[1], sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = root
    if len(sys.argv) > 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(portfile + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(portfile + ".tmp", portfile)
    server.serve_forever()


if __name__ == "__main__":
    main()
