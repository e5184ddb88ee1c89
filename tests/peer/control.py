"""The control channel under /_control on the main service's HTTP port: tests read what the
peer received and set its data and fault modes through it."""

from aiohttp import web

import history
import hostile
import plant_readings
from protocol import reply
from state import FaultRule, SERVICES, json_text


def add_routes(app, state, hubs):
    r = app.router

    async def body(request):
        return await request.json() if request.can_read_body else {}

    def service_of(spec):
        service = spec.get("service", "main")
        if service not in SERVICES:
            raise web.HTTPBadRequest(text="unknown service")
        return service

    async def get_state(request):
        return reply({"configVersion": str(state.config_version),
                      "remoteVersion": str(state.remote_version),
                      "gatewayNow": state.gateway_now(),
                      "series": {k: s.to_json() for k, s in state.series.items()},
                      "aggregates": {m: s.to_json() for m, s in state.aggregates.items()},
                      "faults": [f.to_json() for f in state.faults if f.count > 0]})

    async def get_requests(request):
        service = request.query.get("service")
        return reply([e for e in state.requests if service in (None, e["service"])])

    async def clear_requests(request):
        state.requests.clear()
        return reply({})

    async def add_faults(request):
        spec = await body(request)
        for rule in spec if isinstance(spec, list) else [spec]:
            service_of(rule)
            state.faults.append(FaultRule(rule))
        return reply({})

    async def clear_faults(request):
        state.faults.clear()
        return reply({})

    async def get_config(request):
        return reply({"version": str(state.config_version), "data": state.config})

    async def change_config(request):
        state.change_config((await body(request)).get("changes", {}))
        return reply({"version": str(state.config_version)})

    async def get_remote(request):
        return reply({"version": str(state.remote_version), "data": state.remote})

    async def change_remote(request):
        state.change_remote((await body(request)).get("changes", {}))
        return reply({"version": str(state.remote_version)})

    async def set_history(request):
        spec = await body(request)
        kind = spec.get("kind")
        if kind not in history.KINDS:
            raise web.HTTPBadRequest(text="unknown history kind")
        state.series[kind] = history.Series(spec.get("count", 0), spec.get("start"),
                                            spec.get("step", 60000), spec.get("live", False),
                                            spec.get("orphanEvery", 0), spec.get("blankEvery", 0))
        if kind == "aggregated":
            state.aggregates.clear()  # the series set here serves every time mode
        return reply(state.series[kind].to_json())

    async def set_meters(request):
        # Counting meters: the devices the sample plant knows read as its meters do (energy
        # counters rising in the millions, voltages near 230 V, ...).
        counting = bool((await body(request)).get("counting", False))
        state.meters = plant_readings.PlantMeters() if counting else None
        return reply({"counting": counting})

    async def value_shape(request):
        # Every generated value becomes offset + scale * value (scale 0: a flat line).
        spec = await body(request)
        history.set_value_shape(spec.get("scale", 1.0), spec.get("offset", 0.0))
        return reply(history.VALUE_SHAPE)

    async def readings(request):
        # What the meters read for a device's parameter at each time (null where they do not
        # read it): tests work out the figures a report or chart must show from these.
        spec = await body(request)
        device_id, param = int(spec.get("deviceId", 0)), spec.get("param")
        meters = state.meters
        known = meters is not None and meters.knows(device_id, param)
        return reply([meters.value(device_id, param, int(t)) if known else None for t in spec.get("times", [])])

    async def set_gateway_clock(request):
        spec = await body(request)
        state.gateway_clock_offset_ms = int(spec.get("offsetMs", state.gateway_clock_offset_ms))
        state.gateway_tolerance_ms = int(spec.get("toleranceMs", state.gateway_tolerance_ms))
        return reply({"gatewayNow": state.gateway_now()})

    async def session(request):
        spec = await body(request)
        service = service_of(spec)
        if spec.get("action") == "remove":
            state.remove_session_file(service)
        elif spec.get("action") == "renew":
            # As a restarted service: new keys and secret in a new file (unless "writeFile" is
            # false: then a later plain session action writes it), the sockets dropped.
            state.renew_session(service)
            if spec.get("writeFile", True):
                state.write_session_file(service)
            await hubs[service].close_all()
        else:
            state.write_session_file(service, spec.get("keyPair", True), spec.get("session", True))
        return reply({})

    async def sockets(request):
        return reply({service: hub.to_json() for service, hub in hubs.items()})

    async def push(request):
        spec = await body(request)
        hub = hubs[service_of(spec)]
        text = spec.get("text")
        if spec.get("hostile") is not None:
            text = hostile.message_text(spec["hostile"])
        if text is None:
            text = json_text({"type": spec.get("type"), "data": spec.get("data")})
        # "repeat" sends the same message that many times (a flood).
        sent = 0
        for _ in range(max(1, int(spec.get("repeat", 1)))):
            sent = await hub.push(text)
        return reply({"sent": sent})

    async def raise_alarms(request):
        """Adds active alarms as given (alarm objects of any kind, even malformed ones) and,
        unless "push" is false, pushes an "alarm" message on the main socket."""
        spec = await body(request)
        state.raised_alarms.extend(spec.get("alarms", []))
        sent = 0
        if spec.get("push", True):
            sent = await hubs["main"].push(json_text({"type": "alarm", "data": None}))
        return reply({"raised": len(state.raised_alarms), "sent": sent})

    async def close(request):
        spec = await body(request)
        return reply({"closed": await hubs[service_of(spec)].close_all()})

    async def backup_text(request):
        spec = await body(request)
        state.backup_text_extra[service_of(spec)] = spec.get("extra", "")
        return reply({})

    async def writes(request):
        return reply({"valueWrites": state.value_writes, "invites": state.invites,
                      "images": sorted(state.images)})

    r.add_get("/_control/state", get_state)
    r.add_get("/_control/requests", get_requests)
    r.add_delete("/_control/requests", clear_requests)
    r.add_post("/_control/faults", add_faults)
    r.add_delete("/_control/faults", clear_faults)
    r.add_get("/_control/config", get_config)
    r.add_post("/_control/config", change_config)
    r.add_get("/_control/remote", get_remote)
    r.add_post("/_control/remote", change_remote)
    r.add_post("/_control/history", set_history)
    r.add_post("/_control/meters", set_meters)
    r.add_post("/_control/readings", readings)
    r.add_post("/_control/value-shape", value_shape)
    r.add_post("/_control/gateway-clock", set_gateway_clock)
    r.add_post("/_control/session", session)
    r.add_get("/_control/sockets", sockets)
    r.add_post("/_control/sockets/push", push)
    r.add_post("/_control/sockets/close", close)
    r.add_post("/_control/alarms", raise_alarms)
    r.add_get("/_control/writes", writes)
    r.add_post("/_control/backup-text", backup_text)
