"""Everything the peer knows: the two sessions and their files, the main service's
configuration and the gateway's remote configuration (each with a version bumped on every
change), the histories, the fault rules set through the control channel and a log of the
requests received, which tests read back."""

import base64
import copy
import hashlib
import json
import os
import time

import history
import plant_readings
import salted
import sample_plant
from signing import KeyPair

SERVICES = ("main", "gateway")
SESSION_FILES = {"main": "key.dat", "gateway": "gateway_key.dat"}


def now_ms() -> int:
    return int(time.time() * 1000)


def json_text(value) -> str:
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def _tree(folder):
    return {"dir": folder, "sub": [], "list": []}


def sample_config():
    """A small installation: one meter model with two registers and one device reading it."""
    register = {"param": "kWh", "unit": "kWh", "multiplier": 0.1, "address": "0x0010",
                "length": 2, "type": "holding", "bufferType": "uint32BE", "swap": None,
                "min": None, "max": None}
    voltage = dict(register, param="V", unit="V", multiplier=None, address="32",
                   bufferType="floatBE")
    model = {"id": "model-energy", "isDefault": True, "protocol": "modbusTCP",
             "name": "Energy meter", "vendor": "Sample vendor", "type": "electricityMeter",
             "isSwap": None, "listRegisters": [register, voltage], "timeout": 3,
             "delayScanInterval": 100, "icon": None}
    device = {"id": "device-feeder", "deviceId": 1, "name": "Main feeder", "address": 1,
              "modelId": "model-energy", "isSwap": None, "connectionType": "tcp",
              "tcp": {"port": 502, "ip": "127.0.0.1"}, "serial": None, "interval": 60,
              "params": ["kWh", "V"], "timeout": None, "delayScanInterval": None, "icon": None}
    groups = {name: _tree("/" + name) for name in ("model", "monitor", "item")}
    return {"model": [model], "device": [device], "account": [], "dashboard": [],
            "diagram": [], "control": [], "trend": [], "alarm": sample_alarm_pages(), "report": [],
            "setting": {"title": "Sample plant"},
            "resource": {"icon": groups, "image": copy.deepcopy(groups)},
            "file": _tree("/pages")}


# The alarm rules of the sample installation. The active alarms the peer reports name these
# rules; history.ALARM_LEVEL_VALUES holds, per level, a reading that falls in that level's band.
VOLTAGE_RULE = "alarm-rule-voltage"
ENERGY_RULE = "alarm-rule-energy"


def sample_alarm_pages():
    def band(lo, hi):
        return {"min": lo, "max": hi}
    voltage = {"id": VOLTAGE_RULE, "deviceId": 1, "param": "V", "fractionDigits": 1,
               "high": band(180, 260), "mid": band(195, 250), "low": band(205, 240),
               "info": band(215, 225)}
    # Hourly: the consumption of one hour, projected over the hour, is the rise itself.
    energy = {"id": ENERGY_RULE, "deviceId": 1, "param": "kWh", "fractionDigits": 2,
              "high": 80.0, "mid": 50.0, "low": 30.0, "info": 15.0, "expression": "Hourly"}

    def page(node_id, name, configs):
        return {"id": node_id, "parentId": None, "name": name, "type": "alarm", "editable": True,
                "icon": None, "content": {"configs": configs}}
    return [page("alarm-page-voltage", "Feeder voltage", [voltage]),
            page("alarm-page-energy", "Feeder energy", [energy])]


def sample_remote():
    return {"user": [], "setting": {"host": None, "localPort": 8080, "ssl": None}}


class Session:
    def __init__(self, service: str, passphrase: str):
        self.service = service
        self.passphrase = passphrase
        self.keys = KeyPair()
        self.secret = os.urandom(16).hex()

    def file_content(self, with_key_pair=True, with_session=True) -> str:
        content = {"keyPair": None, "session": None}
        if with_key_pair:
            content["keyPair"] = {"privateKey": self.keys.private_text,
                                  "publicKey": self.keys.public_hex}
        if with_session:
            content["session"] = self.secret
        return salted.encrypt(json_text(content), self.passphrase)


class FaultRule:
    """Applies to the next `count` requests of a service whose path matches ("*" for any):
    waits delayMs, then answers status with body (or goes on normally when status is None);
    with "text", the body is that plain text instead of JSON. With "afterHandling", the request
    is handled first (a change is stored) and only its answer is replaced: a reply lost on its
    way back. With "drop", the request is handled (a change is stored) and the connection is
    closed without an answer: a service killed before it answered. With "completes", a client
    that stops waiting (a time-out) does not stop the request: it is handled once the delay has
    passed, as a slow service still applies a change. With "hostile", the reply is one of the
    hostile modes of hostile.py."""

    def __init__(self, spec):
        self.service = spec.get("service", "main")
        self.path = spec.get("path", "*")
        self.status = spec.get("status")
        self.body = spec.get("body")
        self.text = spec.get("text")
        self.delay_ms = int(spec.get("delayMs", 0))
        self.count = int(spec.get("count", 1))
        self.after_handling = bool(spec.get("afterHandling", False))
        self.hostile = spec.get("hostile")
        self.drop = bool(spec.get("drop", False))
        self.completes = bool(spec.get("completes", False))

    def matches(self, service, path):
        return self.count > 0 and self.service == service and self.path in ("*", path)

    def to_json(self):
        return {"service": self.service, "path": self.path, "status": self.status,
                "body": self.body, "text": self.text, "delayMs": self.delay_ms, "count": self.count,
                "afterHandling": self.after_handling, "hostile": self.hostile, "drop": self.drop,
                "completes": self.completes}


class PeerState:
    def __init__(self, data_folder: str, passphrases: dict, state_file: str = None, sample: str = None):
        self.data_folder = data_folder
        # With a state file the installation (configuration, remote configuration, page images)
        # outlives the process: read at start when present, written after every change.
        self.state_file = state_file
        self.sessions = {s: Session(s, passphrases[s]) for s in SERVICES}
        # "plant": the populated installation of sample_plant on top of the small one.
        self.config = sample_plant.apply_to(sample_config()) if sample == "plant" else sample_config()
        self.config_version = 1
        self.remote = (sample_plant.apply_to_remote(sample_remote(), now_ms()) if sample == "plant"
                       else sample_remote())
        self.remote_version = 1
        self.faults = []
        self.requests = []
        self.value_writes = []
        self.invites = []
        self.images = {}
        # Characters put into each service's backup texts (see main_service.backup_text).
        self.backup_text_extra = {}
        # Active alarms raised through the control channel, reported beside the series.
        self.raised_alarms = []
        self.gateway_clock_offset_ms = 0
        self.gateway_tolerance_ms = 60000
        self.series = {kind: history.Series(count=0) for kind in history.KINDS}
        self.series["value"] = history.Series(count=500)
        # The monitor values of the trend charts: a year of one-minute values that keeps growing.
        self.series["monitor"] = history.Series(count=525600, live=True)
        self.series["aggregated"] = history.Series(count=48, step=3600000)
        # Aggregates of one time mode ("day", ...) served in place of the "aggregated" series.
        self.aggregates = {}
        # The meters that read devices as a plant's do (plant_readings.PlantMeters): none but in
        # the sample plant, or when a test turns them on.
        self.meters = None
        # The reading of an active range alarm at each level.
        self.alarm_volts = history.ALARM_LEVEL_VALUES
        self.gateway_status = None
        if sample == "plant":
            self.images.update(sample_plant.images())
            series, aggregates = sample_plant.histories(now_ms())
            self.series.update(series)
            self.aggregates.update(aggregates)
            self.meters = plant_readings.PlantMeters()
            # The plant's voltage shows the readings of the alarms raised on it.
            self.alarm_volts = sample_plant.ALARM_VOLTS
            self.meters.override = self.alarm_reading
            # Hourly aggregates keep arriving too (the dashboard's column boards).
            self.series["aggregated"] = history.Series(count=48, step=3600000, live=True)
        if state_file and os.path.exists(state_file):
            self.load_installation()
        # The page images lie in the service's file folder, which every snapshot names.
        self.pages_folder = os.path.join(self.data_folder, "pages")
        self.config["file"] = dict(self.config.get("file") or _tree(self.pages_folder), dir=self.pages_folder)
        for name, data in self.images.items():
            self.write_image_file(name, data)
        # The items' icons lie in the service's resource folders, which every snapshot names.
        if sample == "plant":
            self.write_icons("monitor", sample_plant.icons())

    def alarm_reading(self, device_id, param, ms):
        """The reading an active range alarm raised at that time gives the alarm's device."""
        if device_id != 1 or param != "V":
            return None
        level = history.active_range_level(self.series["active"], ms)
        return None if level is None else self.alarm_volts[level]

    # Installation kept between runs ------------------------------------------------------
    def load_installation(self):
        with open(self.state_file, encoding="utf-8") as f:
            saved = json.load(f)
        self.config = saved["config"]
        self.config_version = int(saved["configVersion"])
        self.remote = saved["remote"]
        self.remote_version = int(saved["remoteVersion"])
        self.images = {name: base64.b64decode(data) for name, data in saved.get("images", {}).items()}

    def save_installation(self):
        if not self.state_file:
            return
        saved = {"config": self.config, "configVersion": self.config_version,
                 "remote": self.remote, "remoteVersion": self.remote_version,
                 "images": {name: base64.b64encode(data).decode("ascii")
                            for name, data in self.images.items()}}
        temporary = self.state_file + ".tmp"
        with open(temporary, "w", encoding="utf-8") as f:
            f.write(json_text(saved))
        os.replace(temporary, self.state_file)

    # Page images ---------------------------------------------------------------------------
    def write_image_file(self, name, data):
        """Keeps the picture under its name in the file folder and lists it in the file tree."""
        if os.path.basename(name) != name or name in ("", ".", ".."):
            raise ValueError("an image name is a plain file name")
        folder = self.config["file"].get("dir") or self.pages_folder
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        self.images[name] = data
        tree = dict(self.config["file"])
        tree["list"] = [e for e in tree.get("list", []) if e["rootRelativePath"] != name] + [
            {"rootRelativePath": name, "hash": hashlib.md5(data).hexdigest()}]
        self.config["file"] = tree

    def write_icons(self, group, icons):
        """Keeps the icons in the group's resource folder and lists them in its icon tree."""
        folder = os.path.join(self.data_folder, "icons", group)
        os.makedirs(folder, exist_ok=True)
        for name, data in icons.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        resource = self.config.setdefault("resource", {"icon": {}, "image": {}})
        resource.setdefault("icon", {})[group] = {
            "dir": folder, "sub": [],
            "list": [{"rootRelativePath": name, "hash": hashlib.md5(data).hexdigest()}
                     for name, data in sorted(icons.items())]}

    # Session files ---------------------------------------------------------------------------
    def session_path(self, service):
        return os.path.join(self.data_folder, "data", SESSION_FILES[service])

    def write_session_file(self, service, with_key_pair=True, with_session=True):
        path = self.session_path(service)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(self.sessions[service].file_content(with_key_pair, with_session))

    def renew_session(self, service):
        old = self.sessions[service]
        self.sessions[service] = Session(service, old.passphrase)

    def remove_session_file(self, service):
        try:
            os.remove(self.session_path(service))
        except FileNotFoundError:
            pass

    # Configuration ---------------------------------------------------------------------------
    def config_envelope(self):
        data = salted.encrypt(json_text(self.config), self.sessions["main"].secret)
        return {"version": str(self.config_version), "data": data}

    def change_config(self, changes: dict):
        self.config.update(copy.deepcopy(changes))
        self.config_version += 1
        self.save_installation()

    def remote_envelope(self):
        data = salted.encrypt(json_text(self.remote), self.sessions["gateway"].secret)
        return {"version": str(self.remote_version), "data": data}

    def change_remote(self, changes: dict):
        self.remote.update(copy.deepcopy(changes))
        self.remote_version += 1
        self.save_installation()

    # Gateway clock -----------------------------------------------------------------------------
    def gateway_now(self) -> int:
        return now_ms() + self.gateway_clock_offset_ms

    # Faults ----------------------------------------------------------------------------------
    def take_fault(self, service, path):
        for rule in self.faults:
            if rule.matches(service, path):
                rule.count -= 1
                return rule
        return None
