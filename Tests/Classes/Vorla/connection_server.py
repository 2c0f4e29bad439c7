"""The loopback server of RecordingServer.h: records each request as one JSON
line of LOG (usage: connection_server.py LOG) and answers by path."""
import base64, json, sys, threading, time
import loopback_http
log_path = sys.argv[1]
lock = threading.Lock()
class Handler(loopback_http.Handler):
    def answer(self, status, body, extra=()):
        self.send_response(status)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def handle_any(self):
        body = self.read_body()
        record = {'method': self.command, 'target': self.path,
                  'headers': [[k, v] for k, v in self.headers.items()],
                  'body': base64.b64encode(body).decode()}
        with lock, open(log_path, 'a') as log:
            log.write(json.dumps(record) + '\n')
        path = self.path.split('?')[0]
        challenge = [('WWW-Authenticate', 'Basic realm="test"')]
        if path == '/challenge':
            self.answer(401, b'denied', challenge)
        elif path == '/auth':
            good = 'Basic ' + base64.b64encode(b'ann:s3cret').decode()
            if self.headers.get('Authorization') == good:
                self.answer(200, b'granted')
            else:
                self.answer(401, b'denied', challenge)
        elif path == '/redirect':
            self.answer(302, b'moved away', [('Location', '/landing')])
        elif path == '/latin':
            self.answer(200, b'hello', [('X-Latin', 'caf\xe9'), ('X-Utf', 'caf\xc3\xa9')])
        elif path == '/slow':
            self.send_response(200)
            self.send_header('Content-Length', str(8 << 20))
            self.end_headers()
            try:
                for _ in range(128):
                    self.wfile.write(b's' * 65536)
                    self.wfile.flush()
                    time.sleep(0.01)
            except OSError:
                pass
        else:
            self.answer(200, b'hello')
    do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = handle_any
loopback_http.serve(Handler)
