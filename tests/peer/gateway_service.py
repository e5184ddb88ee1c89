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

    async def user_create(request):
        user = await sealed(request)
        if not isinstance(user, dict):
            raise Refusal(400, "an object is expected")
        user = dict(user, id=user.get("id") or os.urandom(8).hex())
        user["inviteCode"] = {"code": os.urandom(3).hex(), "expiredIn": now_ms() + 86400000,
                              "remainTimes": 3}
        state.change_remote({"user": users() + [user]})
        return reply(state.remote_envelope())

    async def user_update(request):
        user = await sealed(request)
        if not any(u["id"] == user.get("id") for u in users()):
            raise Refusal(404, "no such user")
        state.change_remote({"user": [user if u["id"] == user["id"] else u for u in users()]})
        return reply(state.remote_envelope())

    def by_id(change):
        async def handler(request):
            payload = await sealed(request)
            user_id = payload.get("id")
            if not any(u["id"] == user_id for u in users()):
                raise Refusal(404, "no such user")
            change(user_id)
            return reply(state.remote_envelope())
        return handler

    def reset(user_id):
        state.change_remote({"user": [dict(u, confirmCode=None) if u["id"] == user_id else u
                                      for u in users()]})

    def delete(user_id):
        state.change_remote({"user": [u for u in users() if u["id"] != user_id]})

    async def setting(request):
        payload = await sealed(request)
        if not isinstance(payload, dict):
            raise Refusal(400, "an object is expected")
        state.change_remote({"setting": payload})
        return reply(state.remote_envelope())

    async def invite(request):
        payload = await sealed(request)
        state.invites.append(payload.get("id"))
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
