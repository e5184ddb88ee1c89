"""What every request of both services goes through: the request log, the fault rules, the
signed query and the sealed body. A failed check answers with an error status and a JSON body;
nothing the client sends is trusted before it is checked."""

import asyncio
import json

from aiohttp import web

import hostile
import salted
from state import now_ms


class Refusal(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status
        self.message = message


def reply(body, status=200):
    return web.json_response(body, status=status,
                             dumps=lambda v: json.dumps(v, ensure_ascii=False))


def query_dict(request):
    return {key: request.query.getall(key) for key in request.query.keys()}


def make_middleware(state, service):
    @web.middleware
    async def middleware(request, handler):
        if not request.path.startswith("/api/app"):
            return await handler(request)
        entry = {"service": service, "method": request.method,
                 "path": request.path[len("/api/app"):], "query": query_dict(request),
                 "time": now_ms(), "signatureOk": None, "sealOk": None, "payload": None,
                 "status": None}
        request["entry"] = entry
        state.requests.append(entry)
        rule = state.take_fault(service, entry["path"])

        def faulty_answer():
            entry["status"] = rule.status
            if rule.text is not None:
                return web.Response(text=rule.text, status=rule.status, content_type="text/plain")
            return reply(rule.body, rule.status)

        async def process():
            if rule is not None:
                if rule.delay_ms:
                    await asyncio.sleep(rule.delay_ms / 1000.0)
                if rule.hostile is not None:
                    entry["status"] = 200
                    return await hostile.respond(request, rule.hostile)
                if rule.status is not None and not rule.after_handling:
                    return faulty_answer()
                if rule.drop:
                    try:
                        await handler(request)
                    except Refusal:
                        pass
                    entry["status"] = None
                    request.transport.abort()
                    return web.Response()
            try:
                response = await handler(request)
            except Refusal as refusal:
                response = reply({"message": refusal.message}, refusal.status)
            entry["status"] = response.status
            if rule is not None and rule.status is not None and rule.after_handling:
                entry["handledStatus"] = response.status
                return faulty_answer()
            return response

        if rule is not None and rule.completes:
            # A client that stops waiting does not stop the request: it is handled to its end.
            return await asyncio.shield(asyncio.ensure_future(process()))
        return await process()

    return middleware


def check_signed_query(state, service, request):
    """The query {"version", "signature", "timestamp"}: the signature must be the service key's
    signature of the timestamp's decimal text; the gateway also refuses a timestamp that lies
    outside its tolerance of its own clock (412)."""
    entry = request["entry"]
    query = request.query
    timestamp = query.get("timestamp", "")
    ok = ("version" in query and timestamp.isdigit()
          and state.sessions[service].keys.verify(timestamp, query.get("signature")))
    entry["signatureOk"] = ok
    if not ok:
        raise Refusal(401, "invalid signature")
    if service == "gateway":
        if abs(int(timestamp) - state.gateway_now()) > state.gateway_tolerance_ms:
            raise Refusal(412, "timestamp out of range")
    return int(timestamp)


async def open_sealed_body(state, service, request, as_json=True):
    """The body {"data": salted payload under the session secret, "signature": signature of the
    plain payload}; returns the payload (parsed when as_json)."""
    entry = request["entry"]
    entry["sealOk"] = False
    try:
        body = await request.json()
        session = state.sessions[service]
        payload = salted.decrypt(body["data"], session.secret)
        if not session.keys.verify(payload, body.get("signature")):
            raise ValueError("bad signature")
        value = json.loads(payload) if as_json else payload
    except (ValueError, KeyError, TypeError) as error:
        raise Refusal(400, "invalid sealed body: %s" % error)
    entry["sealOk"] = True
    entry["payload"] = value
    return value


def int_arg(request, key, default=None):
    try:
        return int(request.query[key])
    except (KeyError, ValueError):
        if default is not None:
            return default
        raise Refusal(400, "missing or bad query key " + key)
