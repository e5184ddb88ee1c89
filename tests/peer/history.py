"""Deterministic histories served in pages: a series is `count` records at the times
start, start + step, ... (step 0 puts every record at one time). Pages are cut arithmetically,
so a page of a long series costs no more than the page itself."""

import math
import time as _time

MODE_MINUTES = {"quarter": 15, "fiveMin": 5, "tenMin": 10, "halfHour": 30}
KINDS = ("value", "aggregated", "monitor", "active", "connection", "range", "usage")


def pack_time_key(ms: int, mode: str) -> int:
    t = _time.localtime(ms / 1000.0)
    parts = [t.tm_year, t.tm_mon]
    if mode != "month":
        parts.append(t.tm_mday)
    if mode not in ("month", "day"):
        parts.append(t.tm_hour)
    if mode in MODE_MINUTES:
        parts.append(t.tm_min - t.tm_min % MODE_MINUTES[mode])
    key = 0
    for part in parts:
        key = key * 100 + part
    return key


def sample_value(index: int, param: str) -> float:
    return round(((index * 37 + len(param) * 11) % 1000) / 10.0 + 0.25, 2)


class Series:
    """A live series keeps growing: a record is added at every step until now, so a client
    that refreshes sees new records arrive (count is then the number recorded so far)."""

    def __init__(self, count=0, start=None, step=60000, live=False):
        self.step = int(step)
        self.start = int(start if start is not None else _now_ms() - int(count) * self.step)
        self.live = bool(live) and self.step > 0
        self._count = int(count)

    @property
    def count(self):
        if self.live:
            return max(0, (_now_ms() - self.start) // self.step + 1)
        return self._count

    def to_json(self):
        return {"count": self.count, "start": self.start, "step": self.step, "live": self.live}

    def time_of(self, index: int) -> int:
        return self.start + index * self.step

    def page(self, order: str, from_ms, to_ms, limit: int, include: bool = True):
        """Indexes of the records inside the window, in the given order, at most limit."""
        if self.count <= 0 or limit <= 0:
            return []
        lo, hi = 0, self.count - 1
        if self.step == 0:
            t = self.start
            inside = ((from_ms is None or (t >= from_ms if include else t > from_ms))
                      and (to_ms is None or (t <= to_ms if include else t < to_ms)))
            if not inside:
                return []
        else:
            if from_ms is not None:
                first = math.ceil((from_ms - self.start) / self.step)
                if not include and self.time_of(first) == from_ms:
                    first += 1
                lo = max(lo, first)
            if to_ms is not None:
                last = math.floor((to_ms - self.start) / self.step)
                if not include and self.time_of(last) == to_ms:
                    last -= 1
                hi = min(hi, last)
        if lo > hi:
            return []
        if order == "desc":
            return list(range(hi, max(lo, hi - limit + 1) - 1, -1))
        return list(range(lo, min(hi, lo + limit - 1) + 1))


def _now_ms() -> int:
    return int(_time.time() * 1000)


def value_record(index, t, device_id, params):
    return {"time": t, "deviceId": device_id, "data": {p: sample_value(index, p) for p in params}}


def aggregated_record(index, t, device_id, params, mode):
    def point(offset, value):
        return {"time": t + offset, "value": value}
    data = {}
    for p in params:
        v = sample_value(index, p)
        data[p] = {"beginData": point(0, v), "endData": point(1000, v + 1.0),
                   "minData": point(0, v), "maxData": point(1000, v + 1.0), "avg": v + 0.5}
    return {"time": pack_time_key(t, mode), "deviceId": device_id, "mode": mode, "data": data}


def connection_alarm(index, t, device_id):
    return {"id": index + 1, "time": t, "deviceId": device_id,
            "message": "Device %d does not answer" % device_id}


# Active alarms cycle through the kinds (connection, range, usage) and, kind by kind, through
# the levels of the sample rules: a voltage outside the level's band, or an hour's rise of
# energy above the level's threshold.
ALARM_LEVELS = ("high", "mid", "low", "info")
ALARM_LEVEL_VALUES = {"high": 270.0, "mid": 255.0, "low": 242.5, "info": 230.0}
ALARM_LEVEL_RISES = {"high": 90.0, "mid": 60.0, "low": 40.0, "info": 20.0}


def active_alarm(index, t, device_id, range_config, usage_config):
    kind = index % 3
    level = ALARM_LEVELS[(index // 3) % 4]
    if kind == 0:
        return connection_alarm(index, t, device_id)
    if kind == 1:
        alarm = range_alarm(index, t, device_id, "V", range_config)
        alarm["value"] = ALARM_LEVEL_VALUES[level]
        return alarm
    alarm = usage_alarm(index, t, device_id, "kWh", usage_config)
    alarm["from"] = t - 3600000
    alarm["valueTo"] = alarm["valueFrom"] + ALARM_LEVEL_RISES[level]
    return alarm


def alarm_time(alarm):
    return alarm["to"] if "to" in alarm and "time" not in alarm else alarm.get("time", 0)


def range_alarm(index, t, device_id, param, config_id):
    return {"configId": config_id, "id": "r%d" % (index + 1), "time": t, "deviceId": device_id,
            "param": param, "value": sample_value(index, param)}


def usage_alarm(index, t, device_id, param, config_id):
    return {"configId": config_id, "id": "u%d" % (index + 1), "deviceId": device_id,
            "param": param, "to": t, "valueTo": sample_value(index, param) + 10.0,
            "from": t - 3600000, "valueFrom": sample_value(index, param)}
