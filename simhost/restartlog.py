#!/usr/bin/env python3
"""Filters a host run's stderr: Wine's trace of a restart request, e.g.
fixme:advapi:InitiateSystemShutdownExW (null) L"message" 30 1 1 0x70000
becomes one JSON line {message, timeout, force, reboot} in the log named
by argv[1]; other advapi traces are dropped, everything else passes on."""
import json
import re
import sys

TRACE = re.compile(r'^(?:[0-9a-f]+:)?fixme:advapi:')
SHUTDOWN = re.compile(r'InitiateSystemShutdownExW \S+ L"((?:[^"\\]|\\.)*)" (\d+) (\d+) (\d+)')
ESCAPES = {'n': '\n', 'r': '\r', 't': '\t', '"': '"', '\\': '\\'}


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            n = text[i + 1]
            if n in ESCAPES:
                out.append(ESCAPES[n]); i += 2; continue
            if n == 'x' and re.match(r'[0-9a-fA-F]{4}', text[i + 2:i + 6]):
                out.append(chr(int(text[i + 2:i + 6], 16))); i += 6; continue
        out.append(c); i += 1
    return ''.join(out)


def main():
    log_path = sys.argv[1]
    for raw in sys.stdin.buffer:
        line = raw.decode('utf-8', 'replace')
        if not TRACE.match(line):
            sys.stderr.buffer.write(raw)
            sys.stderr.flush()
            continue
        m = SHUTDOWN.search(line)
        if m:
            record = {'message': unescape(m.group(1)), 'timeout': int(m.group(2)),
                      'force': int(m.group(3)), 'reboot': int(m.group(4))}
            with open(log_path, 'a', encoding='utf-8') as log:
                log.write(json.dumps(record) + '\n')


if __name__ == '__main__':
    main()
