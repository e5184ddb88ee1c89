"""A populated installation for trying the client by hand (`scripts/run --with-peer`) and for the
page tests: meter models with registers, devices reading them, and pages of every kind holding
boards of every kind (dashboard text, line and column boards, diagram and control boards with
frames, trend boards), reports of every kind, and the histories they show, in the record formats
the main service stores. What its devices read is plant_readings.py; the alarm rules of the base
installation take the plant's scale (a voltage band around 230 V, hourly energy thresholds of a
feeder of about a megawatt)."""

import copy
import hashlib
import struct
import time
import zlib

import history


def _register(param, unit, address, buffer_type="floatBE", multiplier=None):
    return {"param": param, "unit": unit, "multiplier": multiplier, "address": address,
            "length": 2, "type": "holding", "bufferType": buffer_type, "swap": None,
            "min": None, "max": None}


def _model(model_id, name, kind, registers, vendor="Sample vendor"):
    return {"id": model_id, "isDefault": False, "protocol": "modbusTCP", "name": name,
            "vendor": vendor, "type": kind, "isSwap": None, "listRegisters": registers,
            "timeout": 3, "delayScanInterval": 100, "icon": None}


def _device(record_id, device_id, name, model_id, params, port=502):
    return {"id": record_id, "deviceId": device_id, "name": name, "address": device_id,
            "modelId": model_id, "isSwap": None, "connectionType": "tcp",
            "tcp": {"port": port, "ip": "127.0.0.1"}, "serial": None, "interval": 60,
            "params": params, "timeout": None, "delayScanInterval": None, "icon": None}


def _serial_device(record_id, device_id, name, model_id, params, port="/dev/ttyUSB0"):
    device = _device(record_id, device_id, name, model_id, params)
    device.update({"connectionType": "serial", "tcp": None,
                   "serial": {"port": port, "baudRate": 9600, "dataBits": 8, "stopBits": 1.0,
                              "parity": "none"},
                   "timeout": 3, "delayScanInterval": 100})
    return device


def models():
    return [
        _model("model-power", "Power meter 電力表", "electricityMeter",
               [_register("kWh", "kWh", "0x0010", "uint32BE", 0.1), _register("V", "V", "0x0020"),
                _register("A", "A", "0x0030"), _register("kW", "kW", "0x0040"),
                _register("PF", "", "0x0050")]),
        _model("model-water", "Đồng hồ nước", "waterMeter",
               [_register("Flow", "m3/h", "0x0001"), _register("Total", "m3", "0x0003", "uint32BE"),
                _register("Pressure", "bar", "0x0005")]),
        _model("model-pump", "Pump drive", "electricityMeter",
               [_register("Run", "", "0x0100", "uint16BE"), _register("Speed", "%", "0x0101", "uint16BE"),
                _register("kWh", "kWh", "0x0102", "uint32BE", 0.1)]),
    ]


def devices():
    return [
        _device("device-main", 11, "Main feeder", "model-power", ["kWh", "V", "A", "kW", "PF"]),
        _device("device-chiller", 12, "Chiller 冷水機", "model-power", ["kWh", "kW", "A"]),
        _device("device-water", 21, "Đồng hồ nước tòa A", "model-water", ["Flow", "Total", "Pressure"]),
        _device("device-pump", 31, "Cooling pump 冷卻泵", "model-pump", ["Run", "Speed", "kWh"]),
        # On the RS-485 line of the port the service's scan reports.
        _serial_device("device-boiler", 41, "Boiler room 鍋爐房", "model-power", ["kWh", "kW"]),
    ]


def _style(color=None, size=None, weight=None, italic=False):
    return {"color": color, "fontSize": size, "fontStyle": "italic" if italic else None,
            "fontWeight": weight}


def _item(item_id, name, device_id, param, show_unit=None, style=None, icon=None, enabled=True):
    return {"id": item_id, "name": name, "style": style, "showUnit": show_unit, "param": param,
            "deviceId": device_id, "enabled": enabled, "icon": icon}


def _binary(item_id, name, device_id, param, on=1, off=0, icon=None):
    return dict(_item(item_id, name, device_id, param, icon=icon), onValue=on, offValue=off, type="binary")


def _value(item_id, name, device_id, param, low, high, step=None, show_unit=True, icon=None):
    return dict(_item(item_id, name, device_id, param, show_unit=show_unit, icon=icon), maxValue=high,
                minValue=low, step=step, type="value")


def _chart(kind, board_id, name, params, width, height, x, y, monitor=None, digits=2, style=None,
           marker=None):
    board = {"params": params, "name": name, "style": style, "id": board_id, "width": width,
             "height": height, "x": x, "y": y, "fractionDigits": digits}
    if kind in ("line", "column"):
        board["monitorType"] = monitor
    if kind == "line":
        board["markerConfig"] = marker
    board["type"] = kind
    return board


def _image_board(board_id, name, params, x, y, interval, frame=None, digits=1, style=None):
    return {"params": params, "name": name, "style": style, "id": board_id, "layoutData": frame,
            "x": x, "y": y, "interval": interval, "fractionDigits": digits}


def _folder(node_id, name, kind, parent=None):
    return {"id": node_id, "parentId": parent, "name": name, "type": kind, "editable": True,
            "icon": None}


def _page(node_id, name, kind, content, parent=None):
    return {"id": node_id, "parentId": parent, "name": name, "editable": True, "icon": None,
            "content": content, "type": kind}


TITLE = _style(0xFF2E7D32, 20.0, "bold")
FRAME = {"backgroundColor": 0xFFFFFFFF, "borderColor": 0xFF369254, "borderWidth": 2.0,
         "borderRadius": 8.0}
THIN = {"backgroundColor": 0xFFE3F2FD, "borderColor": None, "borderWidth": None, "borderRadius": 4.0}


def dashboard_pages():
    energy = [
        _chart("text", "dash-now", "Now 目前", [
            _item("t1", "Power", 11, "kW", style=_style(0xFF1565C0, 18.0, "medium"), icon="bolt.png"),
            _item("t2", "Volts", 11, "V", icon="bolt.png"),
            _item("t3", "Điện năng", 11, "kWh", show_unit=True, icon="gauge.png"),
        ], 100 * 4 / 12, 100 * 3 / 12, 0.0, 0.0, style=TITLE),
        _chart("line", "dash-trend", "Load today", [
            _item("l1", "Main", 11, "kW", style=_style(0xFF1565C0)), _item("l2", "Chiller", 12, "kW", style=_style(0xFFEF6C00)),
        ], 100 * 8 / 12, 100 * 3 / 12, 100 * 4 / 12, 0.0, monitor="value",
            marker={"isVisible": False, "width": 6.0, "height": 6.0, "borderWidth": 1.0}),
        _chart("column", "dash-compare", "Energy vs yesterday", [
            _item("c1", "Main kWh", 11, "kWh"),
        ], 50.0, 100 * 4 / 12, 0.0, 25.0, monitor="consumption"),
        _chart("column", "dash-split", "Energy by feeder 用電", [
            _item("c2", "Main", 11, "kWh", style=_style(0xFF1565C0)), _item("c3", "Chiller", 12, "kWh", style=_style(0xFFEF6C00)),
            _item("c4", "Pump", 31, "kWh", style=_style(0xFF2E7D32)),
        ], 50.0, 100 * 4 / 12, 50.0, 25.0, monitor="consumption"),
    ]
    water = [
        _chart("text", "dash-water", "Nước", [
            _item("w1", "Lưu lượng", 21, "Flow", show_unit=True, icon="drop.png"),
            _item("w2", "Áp suất", 21, "Pressure", icon="gauge.png"),
        ], 50.0, 25.0, None, None, digits=1),
        _chart("line", "dash-flow", "Flow 流量", [_item("w3", "Flow", 21, "Flow", style=_style(0xFF00838F))], 50.0, 25.0, None,
               None, monitor="value", marker=None),
    ]
    return [
        _folder("dash-folder", "Plant 工廠", "dashboard"),
        _page("dash-energy", "Energy", "dashboard", {"boards": energy}, "dash-folder"),
        _page("dash-water", "Nước", "dashboard", {"boards": water}, "dash-folder"),
    ]


def _png(width, height, background, shapes):
    """A PNG picture of filled rectangles (x, y, w, h, (r, g, b)) over a background colour."""
    rows = []
    base = bytes(background) * width
    for y in range(height):
        row = bytearray(base)
        for (x0, y0, w, h, colour) in shapes:
            if y0 <= y < y0 + h:
                x1 = max(0, min(width, x0 + w))
                x0 = max(0, x0)
                row[3 * x0:3 * x1] = bytes(colour) * (x1 - x0)
        rows.append(b"\x00" + bytes(row))
    return _png_file(width, height, 2, rows)


def _png_file(width, height, colour_type, rows):
    """The PNG file of 8-bit rows (each with its filter byte) of a colour type (2: RGB, 6: RGBA)."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b""))


def _png_rgba(size, paint):
    """A square PNG picture with alpha; paint(x, y) gives the (r, g, b, a) of each pixel."""
    rows = []
    for y in range(size):
        row = bytearray(b"\x00")
        for x in range(size):
            row += bytes(paint(x, y))
        rows.append(bytes(row))
    return _png_file(size, size, 6, rows)


CLEAR = (0, 0, 0, 0)


def _inside_circle(x, y, cx, cy, r):
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def _bolt_icon():
    # A dark orange lightning bolt on an amber disc.
    def paint(x, y):
        if not _inside_circle(x, y, 24, 24, 23):
            return CLEAR
        upper = 8 <= y < 26 and 22 - (y - 8) // 2 <= x < 30 - (y - 8) // 2
        lower = 22 <= y < 41 and 22 + (40 - y) // 2 - 4 <= x < 26 + (40 - y) // 2
        return (230, 81, 0, 255) if upper or lower else (255, 193, 7, 255)
    return _png_rgba(48, paint)


def _drop_icon():
    # A blue drop with a light blue gleam.
    def paint(x, y):
        body = _inside_circle(x, y, 24, 30, 14) or (4 <= y < 30 and abs(x + 0.5 - 24) <= (y - 4) * 0.55)
        if not body:
            return CLEAR
        return (187, 222, 251, 255) if _inside_circle(x, y, 18, 30, 4) else (30, 136, 229, 255)
    return _png_rgba(48, paint)


def _gauge_icon():
    # A green dial on white with a red needle.
    def paint(x, y):
        if not _inside_circle(x, y, 24, 24, 23):
            return CLEAR
        if not _inside_circle(x, y, 24, 24, 18):
            return (67, 160, 71, 255)
        on_needle = 10 <= x <= 24 and abs((y + 0.5) - (24 - (24 - (x + 0.5)) * 0.9)) <= 2.2
        return (229, 57, 53, 255) if on_needle or _inside_circle(x, y, 24, 24, 3) else (255, 255, 255, 255)
    return _png_rgba(48, paint)


def _pump_icon():
    # A teal pump housing on a grey base, with a white impeller hub.
    def paint(x, y):
        if 38 <= y < 44 and 8 <= x < 40:
            return (96, 125, 139, 255)
        if _inside_circle(x, y, 22, 22, 15) or (10 <= y < 20 and 22 <= x < 44):
            return (255, 255, 255, 255) if _inside_circle(x, y, 22, 22, 5) else (0, 137, 123, 255)
        return CLEAR
    return _png_rgba(48, paint)


def icons():
    """The monitor icons of the sample plant's items, by name: pictures in colours of their own,
    which boards, legends, tiles and the editors show as they are unless the item's style sets a
    colour."""
    return {"bolt.png": _bolt_icon(), "drop.png": _drop_icon(), "gauge.png": _gauge_icon(),
            "pump.png": _pump_icon()}


PIPE = (96, 125, 139)
TANK = (176, 190, 197)


def _plant_picture():
    # A one-line plant: a feeder bus, three branches and their meters.
    shapes = [(40, 90, 720, 10, PIPE)]
    for x in (120, 380, 640):
        shapes += [(x, 100, 8, 220, PIPE), (x - 50, 320, 108, 110, TANK)]
    return _png(800, 500, (236, 239, 241), shapes)


def _pump_picture():
    # Two tanks joined by a pipe with a pump between them.
    shapes = [(60, 120, 200, 300, TANK), (540, 120, 200, 300, TANK), (260, 300, 280, 16, PIPE),
              (370, 270, 60, 76, (69, 90, 100))]
    return _png(800, 500, (232, 245, 233), shapes)


def images():
    """The page images of the sample plant, by name (the MD5 of their bytes)."""
    pictures = [_plant_picture(), _pump_picture()]
    return {hashlib.md5(data).hexdigest(): data for data in pictures}


def _image_name(picture):
    return hashlib.md5(picture).hexdigest()


def diagram_pages():
    boards = [
        _image_board("diag-main", "Main feeder", [
            _item("d1", "kW", 11, "kW", show_unit=True, icon="bolt.png"), _item("d2", "PF", 11, "PF", icon="gauge.png"),
        ], 10.0, 12.0, 5, FRAME, style=TITLE),
        _image_board("diag-water", None, [
            _item("d3", "Lưu lượng", 21, "Flow", show_unit=True, icon="drop.png"),
            _item("d4", "Tổng", 21, "Total", show_unit=True, icon="drop.png"),
        ], 55.0, 40.0, 10, THIN, digits=None),
    ]
    return [
        _folder("diag-folder", "Single line 單線圖", "diagram"),
        _page("diag-plant", "Plant diagram", "diagram",
              {"imageName": _image_name(_plant_picture()), "imageAspectRatio": 1.6, "boards": boards},
              "diag-folder"),
    ]


def control_pages():
    boards = [
        _image_board("ctl-pump", "Cooling pump 冷卻泵", [
            _binary("k1", "Run 運轉", 31, "Run", icon="pump.png"),
            _value("k2", "Speed", 31, "Speed", 0, 100, 5, icon="gauge.png"),
        ], 8.0, 10.0, 2, FRAME, style=TITLE),
        _image_board("ctl-valve", "Van nước", [
            _value("k3", "Áp suất đặt", 21, "Pressure", 1, 8, None, show_unit=False, icon="drop.png"),
        ], 50.0, 50.0, 5, None),
    ]
    return [
        _page("ctl-plant", "Pumps 泵浦", "control",
              {"imageName": _image_name(_pump_picture()), "imageAspectRatio": 1.6, "boards": boards}),
    ]


def _trend_board(name, params, interval, digits, style=None):
    return {"params": params, "name": name, "style": style, "interval": interval, "fractionDigits": digits}


def trend_pages():
    board = _trend_board("Load 負載", [_item("r1", "Main", 11, "kW", style=_style(0xFF1565C0)),
                                       _item("r2", "Chiller", 12, "kW", style=_style(0xFFEF6C00))], 10, 1)
    water = _trend_board("Nước tòa A", [
        _item("r3", "Lưu lượng", 21, "Flow", show_unit=True, style=_style(0xFF0277BD)),
        _item("r4", "Áp suất", 21, "Pressure", show_unit=True, style=_style(0xFF6A1B9A)),
    ], 30, 2, style=TITLE)
    # Each card holds values of one scale: a power factor or a voltage beside currents in the
    # hundreds, or a speed in % beside an energy counter, would be drawn as a flat line along the
    # bottom of the plot.
    quality = _trend_board("Power quality 電能品質", [
        _item("r5", "Incoming", 1, "V", show_unit=True, style=_style(0xFFC62828)),
        _item("r6", "Main feeder", 11, "V", show_unit=True, style=_style(0xFF2E7D32)),
    ], 60, 2)
    factor = _trend_board("Power factor 功率因數", [
        _item("r7", "PF", 11, "PF", style=_style(0xFF5D4037)),
    ], 60, 3)
    # Not live: the switch is off until someone turns it on. The pump's speed follows the
    # chiller's load.
    pump = _trend_board("Cooling pump 冷卻泵", [
        _item("r8", "Speed", 31, "Speed", show_unit=True, enabled=False, style=_style(0xFF00838F)),
        _item("r9", "Chiller load", 12, "kW", show_unit=True, enabled=False, style=_style(0xFFEF6C00)),
    ], 60, 1)
    return [
        _page("trend-load", "Load trend", "trend", {"board": board}),
        _folder("trend-folder", "Utilities 公用設施", "trend"),
        _page("trend-water", "Nước", "trend", {"board": water}, "trend-folder"),
        _page("trend-quality", "Power quality", "trend", {"board": quality}, "trend-folder"),
        _page("trend-factor", "Power factor", "trend", {"board": factor}, "trend-folder"),
        _page("trend-pump", "Cooling pump", "trend", {"board": pump}, "trend-folder"),
    ]


def _report(node_id, name, config, parent=None):
    return _page(node_id, name, "report", {"config": config}, parent)


def _price(expression, price):
    return {"expression": expression, "price": price}


def report_pages():
    """Reports of every kind: cost (daily and weekly time-of-use prices), usage, monitoring in
    detail and in day summaries, and one whose every field the operator chooses."""
    cost = {"deviceId": 11, "fractionDigits": 2, "params": ["kWh"], "currency": "usd", "price": 0.12,
            "priceExpressions": [_price("Daily 08:00-17:00", 0.18), _price("Daily 17:00-22:00", 0.24)],
            "timeAccuracy": 3600, "type": "cost"}
    weekend = {"deviceId": 12, "fractionDigits": 0, "params": ["kWh"], "currency": "vnd", "price": 2500.0,
               "priceExpressions": [_price("Weekly Sat|00:00-Mon|00:00", 1600.0)],
               "timeAccuracy": 900, "type": "cost"}
    water = {"deviceId": 21, "fractionDigits": 1, "params": ["Total"], "timeAccuracy": 900, "type": "usage"}
    energy = {"deviceId": 11, "fractionDigits": 2, "params": ["kWh"], "timeAccuracy": None, "type": "usage"}
    readings = {"deviceId": 11, "fractionDigits": 2, "params": ["V", "A", "kW", "PF"], "dataType": "details",
                "type": "param"}
    daily = {"deviceId": 31, "fractionDigits": 1, "params": ["kWh", "Speed"], "dataType": "summary",
             "type": "param"}
    open_fields = {"deviceId": None, "fractionDigits": None, "params": None, "dataType": None, "type": "param"}
    return [
        _folder("report-cost", "Cost 費用", "report"),
        _report("report-power-cost", "Electricity cost", cost, "report-cost"),
        _report("report-chiller-cost", "Chi phí chiller", weekend, "report-cost"),
        _folder("report-usage", "Usage 用量", "report"),
        _report("report-water", "Nước tiêu thụ", water, "report-usage"),
        _report("report-energy", "Energy 電量", energy, "report-usage"),
        _report("report-readings", "Feeder readings", readings),
        _report("report-daily", "Pump by day 每日", daily),
        _report("report-open", "Ad hoc", open_fields),
    ]


# The reading of an active range alarm at each level on the plant's incoming feeder (deviceId 1),
# whose voltage otherwise stays between 224 and 236 V, inside every band of the plant's voltage
# rule below; the feeder's voltage shows these readings at the alarms' times.
ALARM_VOLTS = {"high": 263.5, "mid": 257.0, "low": 251.5, "info": 246.5}
VOLTAGE_BANDS = {"high": (200, 260), "mid": (205, 255), "low": (210, 250), "info": (215, 245)}
# The feeder uses 270 to 1340 kWh an hour: every hour is above the info threshold, the peak hours
# above the high one.
ENERGY_THRESHOLDS = {"high": 1200.0, "mid": 900.0, "low": 600.0, "info": 250.0}


def _plant_alarm_rules(pages):
    """The alarm rules of the installation with the bands and thresholds of the plant's scale."""
    pages = copy.deepcopy(pages)
    for page in pages:
        for rule in (page.get("content") or {}).get("configs", []):
            if rule.get("deviceId") != 1:
                continue
            if rule.get("param") == "V":
                rule.update({level: {"min": lo, "max": hi} for level, (lo, hi) in VOLTAGE_BANDS.items()})
            elif rule.get("param") == "kWh":
                rule.update(ENERGY_THRESHOLDS)
    return pages


def histories(now_ms):
    """The histories the sample plant serves beyond the base ones: a week of one-minute values
    that keeps growing (line boards, detail reports), and for the day mode one aggregate a day
    over the last 60 days, at local noon so that every record falls on its own day."""
    noon = time.localtime(now_ms / 1000.0)
    first_noon = int(time.mktime((noon.tm_year, noon.tm_mon, noon.tm_mday - 59, 12, 0, 0, 0, 0, -1)) * 1000)
    days = history.Series(count=0, start=first_noon, step=86400000, live=True)
    return {"value": history.Series(count=7 * 1440, live=True)}, {"day": days}


def apply_to(config):
    """The sample plant on top of a base installation: its models, devices and pages are added."""
    plant = copy.deepcopy(config)
    plant["model"] = list(plant.get("model", [])) + models()
    # The base installation's meter is the plant's incoming feeder (its name is the plant's own).
    base = [dict(d, name="Incoming feeder 進線") if d.get("deviceId") == 1 else d for d in plant.get("device", [])]
    plant["device"] = base + devices()
    plant["alarm"] = _plant_alarm_rules(plant.get("alarm", []))
    plant["dashboard"] = list(plant.get("dashboard", [])) + dashboard_pages()
    plant["diagram"] = list(plant.get("diagram", [])) + diagram_pages()
    plant["control"] = list(plant.get("control", [])) + control_pages()
    plant["trend"] = list(plant.get("trend", [])) + trend_pages()
    plant["report"] = list(plant.get("report", [])) + report_pages()
    return plant


def _refs(*ids):
    return [{"id": i} for i in ids]


def apply_to_remote(remote, now_ms):
    """The gateway side of the sample plant: a public host with SSL and three remote users, one
    with a usable invitation, one already confirmed, one whose invitation ran out."""
    plant = copy.deepcopy(remote)
    day = 86400000
    plant["setting"] = {"host": "plant.example.com", "localPort": 8443,
                        "ssl": {"cert": {"name": "plant.crt", "data": "-----BEGIN CERTIFICATE-----\n"},
                                "key": {"name": "plant.key", "data": "-----BEGIN PRIVATE KEY-----\n"}}}

    def user(user_id, name, email, invite, confirm, company, phone, devices, dashboards):
        return {"id": user_id, "name": name, "email": email, "inviteCode": invite,
                "confirmCode": confirm, "company": company, "phone": phone, "otherInfo": None,
                "appConfig": {"devices": _refs(*devices), "dashboards": _refs(*dashboards),
                              "diagrams": _refs("diag-plant"), "controls": [], "trends": _refs("trend-load"),
                              "alarms": [], "reports": []}}

    plant["user"] = [
        user("remote-lan", "Nguyễn Thị Lan", "lan@example.vn",
             {"code": "7F3A21", "expiredIn": now_ms + 2 * day, "remainTimes": 3}, None,
             "Thủy điện Sông Đà", "+84912345678", ["device-main", "device-water"], ["dash-energy"]),
        user("remote-chan", "陳大文", "chan@example.hk", None,
             {"code": "51D7", "expiredIn": now_ms + 30 * day, "remainTimes": 1},
             "北區電廠", None, ["device-chiller"], ["dash-energy", "dash-water"]),
        user("remote-ops", "Night operator", "ops@example.com",
             {"code": "0B9C44", "expiredIn": now_ms - day, "remainTimes": 1}, None,
             None, "+12025550143", ["device-pump"], []),
    ]
    return plant
