"""The WebSocket of each service: a client first identifies itself with
{"type": "identifier", "data": "app", "signature", "timestamp"} signed by the service key;
afterwards the service pushes {"type", "data"} messages to every identified client."""

import asyncio
import json

from aiohttp import WSMsgType, web

from state import now_ms


class SocketHub:
    def __init__(self, state, service):
        self.state = state
        self.service = service
        self.clients = set()
        self.identifications = []
        self.connections = 0

    def to_json(self):
        return {"open": len(self.clients), "connections": self.connections,
                "identifications": self.identifications}

    def check_identification(self, text):
        try:
            message = json.loads(text)
            timestamp = message["timestamp"]
            ok = (list(message.keys()) == ["type", "data", "signature", "timestamp"]
                  and message["type"] == "identifier" and message["data"] == "app"
                  and isinstance(timestamp, int)
                  and self.state.sessions[self.service].keys.verify(str(timestamp),
                                                                    message["signature"]))
        except (ValueError, KeyError, TypeError):
            message, timestamp, ok = None, None, False
        self.identifications.append({"time": now_ms(), "timestamp": timestamp,
                                     "signature": message.get("signature") if message else None,
                                     "ok": ok})
        return ok

    async def handle(self, request):
        ws = web.WebSocketResponse()
        await ws.prepare(request)
        self.connections += 1
        try:
            first = await asyncio.wait_for(ws.receive(), timeout=10)
        except asyncio.TimeoutError:
            await ws.close()
            return ws
        if first.type != WSMsgType.TEXT or not self.check_identification(first.data):
            await ws.close(code=4001, message=b"identification refused")
            return ws
        self.clients.add(ws)
        if self.service == "gateway" and self.state.gateway_status:
            await ws.send_str(json.dumps({"type": "status", "data": self.state.gateway_status}))
        try:
            async for _ in ws:
                pass  # the client only listens
        finally:
            self.clients.discard(ws)
        return ws

    async def push(self, text):
        sent = 0
        for ws in list(self.clients):
            try:
                await ws.send_str(text)
                sent += 1
            except (ConnectionError, RuntimeError):
                self.clients.discard(ws)  # the client went away
        return sent

    async def close_all(self):
        closed = len(self.clients)
        for ws in list(self.clients):
            await ws.close()
        return closed

    def build_app(self):
        app = web.Application()
        app.router.add_get("/", self.handle)
        return app
