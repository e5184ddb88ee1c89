"""Deterministic histories served in pages: a series is `count` records at the times
start, start + step, ... (step 0 puts every record at one time). Pages are cut arithmetically,
so a page of a long series costs no more than the page itself."""

import json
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


def sawtooth(index: int, param: str) -> float:
    return round(((index * 37 + len(param) * 11) % 1000) / 10.0 + 0.25, 2)


# The generator's values go through a scale and an offset, set through the control channel: a
# test draws values near 0.001 or a billion, negative ones, or a flat line. Both are 1 and 0 at
# start, which leaves the sawtooth as it is.
VALUE_SHAPE = {"scale": 1.0, "offset": 0.0}


def shaped(value: float) -> float:
    if VALUE_SHAPE["scale"] == 1.0 and VALUE_SHAPE["offset"] == 0.0:
        return value
    return VALUE_SHAPE["offset"] + VALUE_SHAPE["scale"] * value


def set_value_shape(scale: float, offset: float):
    VALUE_SHAPE.update(scale=float(scale), offset=float(offset))
    _DATA_TEXTS.clear()


def sample_value(index: int, param: str) -> float:
    return shaped(sawtooth(index, param))


def interval_of(ms: int, mode: str):
    """The local interval of a time mode that holds the time: (start, end) in epoch
    milliseconds, the end being the start of the next interval."""
    t = _time.localtime(ms / 1000.0)
    year, month, day, hour, minute = t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min
    if mode in MODE_MINUTES:
        minute -= minute % MODE_MINUTES[mode]
        start = _time.mktime((year, month, day, hour, minute, 0, 0, 0, -1))
        return int(start * 1000), int(start * 1000) + MODE_MINUTES[mode] * 60000
    if mode == "month":
        first, after = (year, month, 1, 0), (year, month + 1, 1, 0)
    elif mode == "day":
        first, after = (year, month, day, 0), (year, month, day + 1, 0)
    else:
        first, after = (year, month, day, hour), (year, month, day, hour + 1)
    start, end = (_time.mktime(f + (0, 0, 0, 0, -1)) for f in (first, after))
    return int(start * 1000), int(end * 1000)


class Series:
    """A live series keeps growing: a record is added at every step until now, so a client
    that refreshes sees new records arrive (count is then the number recorded so far). Alarm
    series name a rule that no longer exists on every orphan_every-th record (0: never). Value
    series leave the values out of every blank_every-th record (0: never): the meter did not
    answer at that time, the record holds no data."""

    def __init__(self, count=0, start=None, step=60000, live=False, orphan_every=0, blank_every=0):
        self.step = int(step)
        self.orphan_every = max(0, int(orphan_every))
        self.blank_every = max(0, int(blank_every))
        self.start = int(start if start is not None else _now_ms() - int(count) * self.step)
        self.live = bool(live) and self.step > 0
        self._count = int(count)

    @property
    def count(self):
        if self.live:
            return max(0, (_now_ms() - self.start) // self.step + 1)
        return self._count

    def to_json(self):
        return {"count": self.count, "start": self.start, "step": self.step, "live": self.live,
                "orphanEvery": self.orphan_every, "blankEvery": self.blank_every}

    def is_orphan(self, index: int) -> bool:
        return self.orphan_every > 0 and index % self.orphan_every == self.orphan_every - 1

    def is_blank(self, index: int) -> bool:
        return self.blank_every > 0 and index % self.blank_every == self.blank_every - 1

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


def _reads(meters, device_id, param):
    return meters is not None and meters.knows(device_id, param)


def value_record(index, t, device_id, params, meters=None):
    """A stored value record; the registers the meters know (a device and parameter of the
    sample plant) read the meter at the record's time, every other one the generator."""
    return {"time": t, "deviceId": device_id,
            "data": {p: meters.value(device_id, p, t) if _reads(meters, device_id, p) else sample_value(index, p)
                     for p in params}}


# The data of a value record repeats every 1000 records (sample_value goes by index mod 1000):
# its text is made once per parameter list, so a page of 20,000 values is written in
# milliseconds rather than through a tree of dictionaries.
_DATA_TEXTS = {}


def _data_texts(params):
    key = tuple(params)
    texts = _DATA_TEXTS.get(key)
    if texts is None:
        texts = [json.dumps(value_record(i, 0, 0, params)["data"], ensure_ascii=False, separators=(",", ":"))
                 for i in range(1000)]
        _DATA_TEXTS[key] = texts
    return texts


def value_page_text(series, indexes, device_id, params, meters=None):
    """The JSON text of the value records of the indexes (as value_record builds them)."""
    if any(_reads(meters, device_id, p) for p in params):
        records = [value_record(i, series.time_of(i), int(device_id), params, meters) for i in indexes]
        for i, record in zip(indexes, records):
            if series.is_blank(i):
                record["data"] = {}
        return json.dumps(records, ensure_ascii=False, separators=(",", ":"))
    data = _data_texts(params)
    middle = ',"deviceId":%d,"data":' % int(device_id)
    return "[" + ",".join('{"time":%d%s%s}' % (series.time_of(i), middle, "{}" if series.is_blank(i) else data[i % 1000])
                          for i in indexes) + "]"


def aggregated_record(index, t, device_id, params, mode, meters=None):
    def point(offset, value):
        return {"time": t + offset, "value": value}
    data = {}
    for p in params:
        if _reads(meters, device_id, p):
            data[p] = meters.aggregate(device_id, p, *interval_of(t, mode))
            continue
        v = sawtooth(index, p)
        first, last = shaped(v), shaped(v + 1.0)
        data[p] = {"beginData": point(0, first), "endData": point(1000, last),
                   "minData": point(0, min(first, last)), "maxData": point(1000, max(first, last)),
                   "avg": shaped(v + 0.5)}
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


def active_alarm(index, t, device_id, range_config, usage_config, meters=None, level_values=None):
    """With meters that read the device (the sample plant), a range alarm's reading is the
    level's value, which the meters show at that time too, and a usage alarm's readings are the
    energy counter's at the start and end of its hour."""
    kind = index % 3
    level = ALARM_LEVELS[(index // 3) % 4]
    if kind == 0:
        return connection_alarm(index, t, device_id)
    if kind == 1:
        alarm = range_alarm(index, t, device_id, "V", range_config)
        alarm["value"] = (level_values or ALARM_LEVEL_VALUES)[level]
        return alarm
    alarm = usage_alarm(index, t, device_id, "kWh", usage_config)
    alarm["from"] = t - 3600000
    if _reads(meters, device_id, "kWh"):
        alarm["valueFrom"] = meters.value(device_id, "kWh", alarm["from"])
        alarm["valueTo"] = meters.value(device_id, "kWh", t)
    else:
        alarm["valueTo"] = alarm["valueFrom"] + ALARM_LEVEL_RISES[level]
    return alarm


def active_range_level(series, ms, within_ms=30000):
    """The level of the active range alarm raised within_ms of a time, or None."""
    if series.step <= 0 or series.count <= 0:
        return None
    index = int(round((ms - series.start) / series.step))
    if not 0 <= index < series.count or index % 3 != 1 or abs(ms - series.time_of(index)) >= within_ms:
        return None
    return ALARM_LEVELS[(index // 3) % 4]


def alarm_time(alarm):
    return alarm["to"] if "to" in alarm and "time" not in alarm else alarm.get("time", 0)


def range_alarm(index, t, device_id, param, config_id):
    return {"configId": config_id, "id": "r%d" % (index + 1), "time": t, "deviceId": device_id,
            "param": param, "value": sample_value(index, param)}


def usage_alarm(index, t, device_id, param, config_id):
    return {"configId": config_id, "id": "u%d" % (index + 1), "deviceId": device_id,
            "param": param, "to": t, "valueTo": sample_value(index, param) + 10.0,
            "from": t - 3600000, "valueFrom": sample_value(index, param)}


# Alarms of the rules a history query names: record i belongs to rule i mod n and, rule by
# rule, goes through the levels high, mid, low, info and none, with a reading that falls in
# that level as the rule stands (bands nest, the widest being high).
DELETED_RULE = "alarm-rule-deleted"
WEEKDAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")


def _bound(config, level, key):
    band = config.get(level)
    return band.get(key) if isinstance(band, dict) else None


def range_reading(config, index):
    k = index % 5
    if k < 4:
        level = ALARM_LEVELS[k]
        top = _bound(config, level, "max")
        if top is not None:
            wider = _bound(config, ALARM_LEVELS[k - 1], "max") if k > 0 else None
            return (top + wider) / 2.0 if wider is not None and wider > top else top + 1.0
        low = _bound(config, level, "min")
        if low is not None:
            return low - 1.0
    lo, hi = _bound(config, "info", "min"), _bound(config, "info", "max")
    if lo is not None and hi is not None:
        return (lo + hi) / 2.0
    return sample_value(index, config.get("param", "V"))


def _minutes(text):
    hours, minutes = text.split(":")
    return int(hours) * 60 + int(minutes)


def period_minutes(expression):
    """The length of a rule's period in minutes (an end not after the start runs into the next
    day or week); None for "None" or a text that does not read."""
    try:
        if expression == "Hourly":
            return 60
        kind, _, rest = expression.partition(" ")
        start, end = rest.split("-")
        if kind == "Daily":
            span, a, b = 24 * 60, _minutes(start), _minutes(end)
        elif kind == "Weekly":
            span = 7 * 24 * 60
            (da, ta), (db, tb) = start.split("|"), end.split("|")
            a = WEEKDAYS.index(da) * 24 * 60 + _minutes(ta)
            b = WEEKDAYS.index(db) * 24 * 60 + _minutes(tb)
        else:
            return None
        return (b - a) % span or span
    except (ValueError, AttributeError):
        return None


def usage_rise(config, index, window_ms):
    """A rise over the window whose projection over the rule's period lies just above the
    threshold of the record's level (or below every threshold for the fifth)."""
    k = index % 5
    minutes = period_minutes(config.get("expression", "Hourly")) or 60
    scale = window_ms / (minutes * 60000.0)
    thresholds = [config.get(level) for level in ALARM_LEVELS]
    if k < 4 and thresholds[k] is not None:
        return thresholds[k] * 1.05 * scale
    present = [t for t in thresholds if t is not None]
    return (min(present) * 0.5 * scale) if present else sample_value(index, "kWh")


def rule_alarm(kind, index, t, configs, orphan, meters=None):
    """With meters that read the rule's device, a usage alarm starts from the counter's reading
    at the start of its hour."""
    config = configs[index % len(configs)]
    device_id, param = config.get("deviceId", 1), config.get("param", "kWh")
    if kind == "range":
        alarm = range_alarm(index, t, device_id, param, DELETED_RULE if orphan else config.get("id"))
        alarm["value"] = round(range_reading(config, index // len(configs)), 4)
        return alarm
    alarm = usage_alarm(index, t, device_id, param, DELETED_RULE if orphan else config.get("id"))
    if isinstance(device_id, int) and _reads(meters, device_id, param):
        alarm["valueFrom"] = meters.value(device_id, param, alarm["from"])
    alarm["valueTo"] = round(alarm["valueFrom"] + usage_rise(config, index // len(configs), 3600000), 4)
    return alarm
