"""The gateway's HTTP paths under /api/app: its clock, the remote configuration and the
remote users."""

import json
import os

from aiohttp import web

import salted
from main_service import backup_sealed_part, backup_text
from protocol import Refusal, check_signed_query, make_middleware, open_sealed_body, reply
from state import json_text, now_ms

BACKUP_PASSPHRASE = "peer gateway backup archive"


def build_app(state):
    app = web.Application(middlewares=[make_middleware(state, "gateway")])
    r = app.router

    async def public_time(request):
        return reply({"now": state.gateway_now()})

    async def config_version(request):
        check_signed_query(state, "gateway", request)
        return reply({"version": str(state.remote_version)})

    async def config_fetch(request):
        check_signed_query(state, "gateway", request)
        return reply(state.remote_envelope())

    async def sealed(request, as_json=True):
        check_signed_query(state, "gateway", request)
        return await open_sealed_body(state, "gateway", request, as_json)

    def open_backup(text):
        try:
            return json.loads(salted.decrypt(backup_sealed_part(text), BACKUP_PASSPHRASE))
        except (ValueError, TypeError):
            raise Refusal(400, "not a backup of this gateway")

    async def backup(request):
        option = await sealed(request)
        parts = {"version": state.remote_version}
        if option.get("user"):
            parts["user"] = state.remote["user"]
        packed = salted.encrypt(json_text(parts), BACKUP_PASSPHRASE)
        return reply({"data": backup_text(packed, state.backup_text_extra.get("gateway", ""))})

    async def decode(request):
        parts = open_backup(await sealed(request, as_json=False))
        return reply({"version": parts.get("version"), "user": parts.get("user")})

    async def restore(request):
        payload = await sealed(request)
        parts = open_backup(payload.get("data"))
        if (payload.get("option") or {}).get("user") and parts.get("user") is not None:
            state.change_remote({"user": parts["user"]})
        return reply(state.remote_envelope())

    def users():
        return list(state.remote["user"])

    USER_KEYS = ("id", "name", "email", "inviteCode", "confirmCode", "company", "phone",
                 "otherInfo", "appConfig")
    SCOPE_KEYS = ("devices", "dashboards", "diagrams", "controls", "trends", "alarms", "reports")

    def check_user(user):
        """A remote user as the gateway takes it: every key present, in order, texts where texts
        belong, and seven scope lists of {"id": text}. A bad address is refused with 406."""
        if not isinstance(user, dict) or tuple(user.keys()) != USER_KEYS:
            raise Refusal(400, "a remote user with the keys %s is expected" % ", ".join(USER_KEYS))
        for key in ("id", "name", "email"):
            if not isinstance(user[key], str):
                raise Refusal(400, key + " must be a text")
        for key in ("company", "phone", "otherInfo"):
            if user[key] is not None and not isinstance(user[key], str):
                raise Refusal(400, key + " must be a text or null")
        scopes = user["appConfig"]
        if not isinstance(scopes, dict) or tuple(scopes.keys()) != SCOPE_KEYS:
            raise Refusal(400, "appConfig must hold " + ", ".join(SCOPE_KEYS))
        for key in SCOPE_KEYS:
            refs = scopes[key]
            if not isinstance(refs, list) or not all(
                    isinstance(r, dict) and list(r.keys()) == ["id"] and isinstance(r["id"], str)
                    for r in refs):
                raise Refusal(400, "appConfig." + key + " must be a list of {id: text}")
        local, at, domain = user["email"].partition("@")
        if not at or not local or "." not in domain or " " in user["email"]:
            raise Refusal(406, "invalid email address")

    def email_taken(email, other_than=None):
        return any(u["email"].lower() == email.lower() and u["id"] != other_than for u in users())

    def new_code(days):
        return {"code": os.urandom(3).hex(), "expiredIn": now_ms() + days * 86400000, "remainTimes": 3}

    async def user_create(request):
        user = await sealed(request)
        check_user(user)
        if user["id"] != "" or user["inviteCode"] is not None or user["confirmCode"] is not None:
            raise Refusal(400, "a new user has the id \"\" and no codes")
        if email_taken(user["email"]):
            raise Refusal(409, "user existed")
        user = dict(user, id=os.urandom(8).hex(), inviteCode=new_code(1))
        state.change_remote({"user": users() + [user]})
        return reply(state.remote_envelope())

    async def user_update(request):
        user = await sealed(request)
        check_user(user)
        stored = next((u for u in users() if u["id"] == user["id"]), None)
        if stored is None:
            raise Refusal(404, "no such user")
        if email_taken(user["email"], other_than=user["id"]):
            raise Refusal(409, "user existed")
        # The codes are the gateway's own: a null code in an update keeps the stored one.
        user = dict(user)
        for key in ("inviteCode", "confirmCode"):
            if user[key] is None:
                user[key] = stored.get(key)
        state.change_remote({"user": [user if u["id"] == user["id"] else u for u in users()]})
        return reply(state.remote_envelope())

    def by_id(change):
        async def handler(request):
            payload = await sealed(request)
            if not isinstance(payload, dict) or list(payload.keys()) != ["id"]:
                raise Refusal(400, "{id} is expected")
            user_id = payload.get("id")
            if not any(u["id"] == user_id for u in users()):
                raise Refusal(404, "no such user")
            change(user_id)
            return reply(state.remote_envelope())
        return handler

    def reset(user_id):
        # Logged out: the confirmation is dropped and a fresh invitation issued.
        state.change_remote({"user": [dict(u, confirmCode=None, inviteCode=new_code(1))
                                      if u["id"] == user_id else u for u in users()]})

    def delete(user_id):
        state.change_remote({"user": [u for u in users() if u["id"] != user_id]})

    def check_named_file(value, key):
        if (not isinstance(value, dict) or list(value.keys()) != ["name", "data"]
                or not isinstance(value["name"], str) or not isinstance(value["data"], str)):
            raise Refusal(400, "ssl." + key + " must be {name, data} texts")

    async def setting(request):
        payload = await sealed(request)
        if not isinstance(payload, dict) or list(payload.keys()) != ["host", "localPort", "ssl"]:
            raise Refusal(400, "{host, localPort, ssl} is expected")
        if payload["host"] is not None and not isinstance(payload["host"], str):
            raise Refusal(400, "host must be a text or null")
        port = payload["localPort"]
        if not isinstance(port, int) or isinstance(port, bool) or not 0 <= port <= 65535:
            raise Refusal(400, "localPort must be a port number")
        ssl = payload["ssl"]
        if ssl is not None:
            if not isinstance(ssl, dict) or list(ssl.keys()) != ["cert", "key"]:
                raise Refusal(400, "ssl must be {cert, key}")
            check_named_file(ssl["cert"], "cert")
            check_named_file(ssl["key"], "key")
        state.change_remote({"setting": payload})
        return reply(state.remote_envelope())

    async def invite(request):
        payload = await sealed(request)
        if not isinstance(payload, dict) or list(payload.keys()) != ["id"]:
            raise Refusal(400, "{id} is expected")
        if not any(u["id"] == payload["id"] for u in users()):
            raise Refusal(404, "no such user")
        state.invites.append(payload["id"])
        return reply({})

    r.add_get("/api/app/public/time", public_time)
    r.add_get("/api/app/config/version", config_version)
    r.add_get("/api/app/config", config_fetch)
    r.add_post("/api/app/config/backup", backup)
    r.add_post("/api/app/config/decode", decode)
    r.add_post("/api/app/config/restore", restore)
    r.add_post("/api/app/config/setting", setting)
    r.add_post("/api/app/user/create", user_create)
    r.add_post("/api/app/user/update", user_update)
    r.add_post("/api/app/user/reset", by_id(reset))
    r.add_post("/api/app/user/delete", by_id(delete))
    r.add_post("/api/app/user/send-invite-email", invite)
    return app
