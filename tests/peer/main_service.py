"""The main service's HTTP paths under /api/app."""

import hashlib
import json
import os

from aiohttp import web

import history
import salted
from protocol import Refusal, check_signed_query, int_arg, make_middleware, open_sealed_body, reply
from state import ENERGY_RULE, VOLTAGE_RULE, json_text, now_ms

PAGE_KINDS = ("dashboard", "diagram", "control", "trend", "alarm", "report")
LIST_KEYS = {"account": "account", "device": "device", "model": "model"}
BACKUP_KEYS = ("device", "model", "dashboard", "diagram", "control", "trend", "alarm", "report",
               "account")
BACKUP_PASSPHRASE = "peer backup archive"
ACCOUNT_KEYS = ("id", "username", "password", "role", "settingPermissions")
ACCOUNT_ROLES = ("root", "admin", "user")
SETTING_PERMISSIONS = ("information", "device", "model", "dashboard", "diagram", "control", "trend",
                       "alarm", "report", "backup", "account", "user")
# A backup text is opaque to the client, which stores it one byte per character. The peer's
# texts begin and end with characters 128..255, so a text that lost or changed one of them on
# its way through the archive no longer opens.
BACKUP_HEAD = "Sauvegarde \u00e9t\u00e9 \u00a7"
BACKUP_TAIL = "".join(chr(c) for c in range(128, 256))


def backup_text(sealed, extra=""):
    """The text of a backup: the head, any extra characters set through the control channel
    (a test puts characters above 255 there), "|", the sealed parts, the tail."""
    return BACKUP_HEAD + extra + "|" + sealed + BACKUP_TAIL


def backup_sealed_part(text):
    if (not isinstance(text, str) or not text.startswith(BACKUP_HEAD)
            or not text.endswith(BACKUP_TAIL)):
        raise ValueError("the text lost its marks")
    return text[len(BACKUP_HEAD):-len(BACKUP_TAIL)].split("|")[-1]


def check_accounts(accounts):
    """The account list as the service stores it: every record with its five keys, a text id,
    user name and password, a known role, no list or a list of known sections; ids and user
    names unique."""
    for account in accounts:
        if not isinstance(account, dict) or set(account) != set(ACCOUNT_KEYS):
            raise Refusal(400, "an account with the keys %s is expected" % ", ".join(ACCOUNT_KEYS))
        for key in ("id", "username", "password"):
            if not isinstance(account[key], str) or not account[key]:
                raise Refusal(400, key + " must be a text")
        if account["role"] not in ACCOUNT_ROLES:
            raise Refusal(400, "role must be one of " + ", ".join(ACCOUNT_ROLES))
        sections = account["settingPermissions"]
        if sections is not None and (not isinstance(sections, list)
                                     or any(s not in SETTING_PERMISSIONS for s in sections)):
            raise Refusal(400, "settingPermissions must be null or a list of sections")
    for key in ("id", "username"):
        values = [a[key] for a in accounts]
        if len(set(values)) != len(values):
            raise Refusal(400, "repeated account " + key)


def build_app(state):
    app = web.Application(middlewares=[make_middleware(state, "main")])
    r = app.router

    async def config_fetch(request):
        check_signed_query(state, "main", request)
        return reply(state.config_envelope())

    async def config_version(request):
        check_signed_query(state, "main", request)
        return reply({"version": str(state.config_version)})

    async def config_list(request):
        check_signed_query(state, "main", request)
        key = request.match_info["key"]
        if key not in LIST_KEYS and key not in PAGE_KINDS:
            raise Refusal(404, "unknown configuration list " + key)
        payload = await open_sealed_body(state, "main", request)
        if not isinstance(payload, list):
            raise Refusal(400, "a list is expected")
        if key == "account":
            check_accounts(payload)
        if key == "model":
            # The service keeps the models it ships; clients send only their own.
            shipped = [m for m in state.config.get("model") or [] if m.get("isDefault")]
            payload = shipped + [m for m in payload if not m.get("isDefault")]
        state.change_config({LIST_KEYS.get(key, key): payload})
        return reply(state.config_envelope())

    async def config_setting(request):
        check_signed_query(state, "main", request)
        payload = await open_sealed_body(state, "main", request)
        if not isinstance(payload, dict) or set(payload) != {"title"} or not isinstance(payload["title"], str):
            raise Refusal(400, "{title} is expected")
        state.change_config({"setting": payload})
        return reply(state.config_envelope())

    async def config_backup(request):
        check_signed_query(state, "main", request)
        option = await open_sealed_body(state, "main", request)
        parts = {"version": state.config_version}
        for key in BACKUP_KEYS:
            if option.get(key):
                parts[key] = state.config.get(key)
        sealed = salted.encrypt(json_text(parts), BACKUP_PASSPHRASE)
        return reply({"data": backup_text(sealed, state.backup_text_extra.get("main", ""))})

    def open_backup(text):
        try:
            return json.loads(salted.decrypt(backup_sealed_part(text), BACKUP_PASSPHRASE))
        except (ValueError, TypeError):
            raise Refusal(400, "not a backup of this service")

    async def config_decode(request):
        check_signed_query(state, "main", request)
        parts = open_backup(await open_sealed_body(state, "main", request, as_json=False))
        keys = ("version", "model", "device", "account") + PAGE_KINDS
        return reply({key: parts.get(key) for key in keys})

    async def config_restore(request):
        check_signed_query(state, "main", request)
        payload = await open_sealed_body(state, "main", request)
        parts = open_backup(payload.get("data"))
        option = payload.get("option") or {}
        state.change_config({key: parts[key] for key in BACKUP_KEYS
                             if option.get(key) and parts.get(key) is not None})
        return reply(state.config_envelope())

    async def image_upload(request):
        check_signed_query(state, "main", request)
        reader = await request.multipart()
        field = await reader.next()
        if field is None or field.name != "image":
            raise Refusal(400, "the field image is expected")
        data = await field.read()
        name = field.filename
        request["entry"]["payload"] = {"fileName": name, "md5": hashlib.md5(data).hexdigest(),
                                       "size": len(data)}
        if not isinstance(name, str) or not name or "/" in name or "\\" in name or name in (".", ".."):
            raise Refusal(400, "a plain file name is expected")
        # The service keeps page images in its file folder; the client reads them there.
        state.write_image_file(name, data)
        state.change_config({"file": state.config["file"]})
        return reply(state.config_envelope())

    async def scan_serial(request):
        return reply([{"path": "/dev/ttyS0", "manufacturer": None, "serialNumber": None,
                       "pnpId": None, "locationId": None, "productId": None, "vendorId": None},
                      {"path": "/dev/ttyUSB0", "manufacturer": "Sample", "serialNumber": "A1",
                       "pnpId": None, "locationId": None, "productId": "6001",
                       "vendorId": "0403"}])

    async def value_read(request):
        device_id = int_arg(request, "deviceId")
        params = request.query.getall("param", [])
        at = now_ms()
        return reply(history.value_record(at // 1000, at, device_id, params, state.meters))

    async def value_write(request):
        body = await request.json()
        state.value_writes.append({"deviceId": int_arg(request, "deviceId"),
                                   "param": request.query.get("param"),
                                   "value": body.get("value")})
        return reply({})

    async def interpolation(request):
        device_id = int_arg(request, "deviceId")
        params = request.query.getall("param", [])
        times = (await request.json()).get("times", [])
        def at(t):
            return history.value_record(t // 1000, t, device_id, params, state.meters)
        # One time answers one record per parameter; several answer a list per parameter.
        if len(times) == 1:
            return reply({p: at(times[0]) for p in params})
        return reply({p: [at(t) for t in times] for p in params})

    def window(request):
        order = request.query.get("order", "asc")
        limit = int_arg(request, "limit", 2000)
        include = request.query.get("include", "true") == "true"
        from_ms = int_arg(request, "from") if "from" in request.query else None
        to_ms = int_arg(request, "to") if "to" in request.query else None
        return order, from_ms, to_ms, limit, include

    async def value_list(request):
        device_id = int_arg(request, "deviceId")
        params = request.query.getall("param", [])
        mode = request.query.get("mode")
        kind = "aggregated" if mode else "value"
        series = state.aggregates.get(mode) or state.series[kind]
        indexes = series.page(*window(request))
        if mode:
            return reply([history.aggregated_record(i, series.time_of(i), device_id, params, mode,
                                                    state.meters)
                          for i in indexes])
        return web.Response(text=history.value_page_text(series, indexes, device_id, params, state.meters),
                            content_type="application/json")

    async def monitor_list(request):
        device_id = int_arg(request, "deviceId")
        params = request.query.getall("param", [])
        series = state.series["monitor"]
        return web.Response(text=history.value_page_text(series, series.page(*window(request)), device_id, params,
                                                     state.meters),
                            content_type="application/json")

    async def alarm_active(request):
        order, from_ms, to_ms, limit, include = window(request)
        series = state.series["active"]
        records = [history.active_alarm(i, series.time_of(i), 1, VOLTAGE_RULE, ENERGY_RULE, state.meters,
                                           state.alarm_volts)
                   for i in series.page(order, from_ms, to_ms, limit, include)]
        if state.raised_alarms:
            def inside(t):
                return ((from_ms is None or (t >= from_ms if include else t > from_ms))
                        and (to_ms is None or (t <= to_ms if include else t < to_ms)))
            records += [a for a in state.raised_alarms if inside(history.alarm_time(a))]
            records.sort(key=history.alarm_time, reverse=(order == "desc"))
            records = records[:limit]
        return reply(records)

    async def alarm_connection(request):
        # The records go through the devices asked about in turn.
        device_ids = [int(d) for d in request.query.getall("deviceId", []) if d.isdigit()] or [1]
        series = state.series["connection"]
        return reply([history.connection_alarm(i, series.time_of(i), device_ids[i % len(device_ids)])
                      for i in series.page(*window(request))])

    def param_alarms(kind):
        async def handler(request):
            configs = await request.json()
            if not isinstance(configs, list) or not all(isinstance(c, dict) for c in configs):
                raise Refusal(400, "a list of alarm rules is expected")
            if not configs:
                return reply([])
            series = state.series[kind]
            return reply([history.rule_alarm(kind, i, series.time_of(i), configs, series.is_orphan(i), state.meters)
                          for i in series.page(*window(request))])
        return handler

    r.add_get("/api/app/config", config_fetch)
    r.add_get("/api/app/config/version", config_version)
    r.add_post("/api/app/config/setting", config_setting)
    r.add_post("/api/app/config/backup", config_backup)
    r.add_post("/api/app/config/decode", config_decode)
    r.add_post("/api/app/config/restore", config_restore)
    r.add_post("/api/app/config/{key}", config_list)
    r.add_post("/api/app/image", image_upload)
    r.add_get("/api/app/scan/serial", scan_serial)
    r.add_get("/api/app/value/read", value_read)
    r.add_post("/api/app/value/write", value_write)
    r.add_post("/api/app/value/linear-interpolation", interpolation)
    r.add_get("/api/app/value/list", value_list)
    r.add_get("/api/app/monitor/value/list", monitor_list)
    r.add_get("/api/app/alarm/active", alarm_active)
    r.add_get("/api/app/alarm/connection", alarm_connection)
    r.add_post("/api/app/alarm/range", param_alarms("range"))
    r.add_post("/api/app/alarm/usage", param_alarms("usage"))
    return app
