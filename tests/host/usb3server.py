"""The maker's download server on the loopback interface, for the USB 3
driver download: Usb3Server(mode, archive) as a context manager, its port in
.port and each request's path, User-Agent and Accept in .requests.

Modes: ok; nolength (no Content-Length, the end of data is the closed
connection); 404 (an HTML body); truncated (the whole length announced, half
sent, then FIN); reset (half, then RST); slow (1 KiB every 20 ms); other
(another archive); refused (a port that was bound and closed again)."""
import http.server
import socket
import struct
import threading
import time


class Usb3Server:
    def __init__(self, mode, archive, other=None):
        self.mode = mode
        self.archive = archive
        self.other = other if other is not None else archive[::-1]
        self.requests = []
        self.port = None
        self._server = None

    def __enter__(self):
        if self.mode == "refused":
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
            s.close()
            return self
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def finish(self):
                try:
                    super().finish()
                except OSError:
                    pass  # the reset mode closed the socket itself

            def do_GET(self):
                try:
                    self.answer()
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the client went away (a cancelled download)

            def answer(self):
                owner.requests.append({"path": self.path, "agent": self.headers.get("User-Agent"),
                                       "accept": self.headers.get("Accept")})
                mode = owner.mode
                if mode == "404":
                    body = b"<html><body><h1>404 Not Found</h1></body></html>"
                    self.send_response(404)
                    self.send_header("Content-Type", "text/html")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                data = owner.other if mode == "other" else owner.archive
                self.send_response(200)
                self.send_header("Content-Type", "application/zip")
                if mode == "nolength":
                    self.send_header("Connection", "close")
                else:
                    self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                if mode in ("truncated", "reset"):
                    self.wfile.write(data[:len(data) // 2])
                    self.wfile.flush()
                    if mode == "reset":
                        # Closed with a zero linger once the client waits for more: RST, no FIN.
                        time.sleep(0.3)
                        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                        self.connection.close()
                    self.close_connection = True
                    return
                if mode == "slow":
                    for i in range(0, len(data), 1024):
                        self.wfile.write(data[i:i + 1024])
                        self.wfile.flush()
                        time.sleep(0.02)
                    return
                self.wfile.write(data)
                if mode == "nolength":
                    self.close_connection = True

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.port = self._server.server_address[1]
        threading.Thread(target=self._server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        if self._server is not None:
            self._server.shutdown()
            self._server.server_close()
