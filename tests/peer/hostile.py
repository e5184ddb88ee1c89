"""Replies and socket messages of a service that answers as badly as it can, for the tests that
show the client stays up, bounded and recovering against it. Each mode is a dict with "mode" and
its own parameters:
  nested   {"depth": 100000}        an array nested depth levels deep
  wide     {"keys": 80000}          one object of that many keys
  huge     {"bytes": 100000000}     a valid JSON list of texts of about that size, streamed
  trickle  {"intervalMs": 1000}     a valid reply sent one byte per interval, never finishing
                                    before the client gives up (a long list of numbers)
"""

import asyncio

from aiohttp import web


def nested_text(depth):
    return "[" * depth + "]" * depth


def wide_text(keys):
    return "{" + ",".join('"k%d":%d' % (i, i) for i in range(keys)) + "}"


def message_text(spec):
    """The text of a hostile socket message (nested, wide or huge; built whole)."""
    mode = spec.get("mode")
    if mode == "nested":
        return nested_text(int(spec.get("depth", 100000)))
    if mode == "wide":
        return wide_text(int(spec.get("keys", 80000)))
    if mode == "huge":
        size = int(spec.get("bytes", 2000000))
        element = '"' + "x" * 998 + '"'
        return "[" + ",".join([element] * max(1, size // 1000)) + "]"
    raise web.HTTPBadRequest(text="unknown hostile mode")


async def respond(request, spec):
    mode = spec.get("mode")
    if mode in ("nested", "wide"):
        return web.Response(text=message_text(spec), content_type="application/json")
    if mode == "huge":
        size = int(spec.get("bytes", 100000000))
        response = web.StreamResponse(headers={"Content-Type": "application/json"})
        if spec.get("announce", True):
            response.content_length = size
        await response.prepare(request)
        chunk = ('"' + "x" * 998 + '",').encode() * 1000  # about 1 MB
        sent = 1
        await response.write(b"[")
        try:
            while sent + len(chunk) < size - 3:
                await response.write(chunk)
                sent += len(chunk)
            tail = b'"' + b"x" * max(0, size - sent - 3) + b'"]'
            await response.write(tail)
            await response.write_eof()
        except (ConnectionResetError, asyncio.CancelledError):
            pass
        return response
    if mode == "trickle":
        interval = int(spec.get("intervalMs", 1000)) / 1000.0
        response = web.StreamResponse(headers={"Content-Type": "application/json"})
        await response.prepare(request)
        try:
            await response.write(b"[")
            for i in range(100000):
                await asyncio.sleep(interval)
                await response.write(b"0," if i else b"0")
            await response.write(b"]")
            await response.write_eof()
        except (ConnectionResetError, asyncio.CancelledError):
            pass
        return response
    raise web.HTTPBadRequest(text="unknown hostile mode")
