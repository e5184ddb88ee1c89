"""What the sample plant's meters read at any time: every register of every device has a shape of
its own, as a plant's readings do. Loads follow a daily curve (an office feeder, a chiller that
peaks in the afternoon, a boiler that peaks in the morning), lower at weekends, with slow drift
and a little jitter; energy and water counters rise at the rate of their load from values in the
millions (the pump's in the hundred thousands); voltages sit near 230 V and sag a little under
load; currents follow power, voltage and power factor; the power factor stays between 0.8 and 1;
the cooling pump runs at a speed in % that follows the chiller, never below 30 %, and stops for
its weekly maintenance.

Everything is a pure function of the device, the register and the time (whole seconds), so a
reading asked twice, or through another path (a page of history, an interpolation, an aggregate),
is the same. Hours of the day are those of the peer's local clock."""

import math
import time

# Monday 5 January 2026, 00:00 on the local clock: counters start there from their base values.
ORIGIN_S = 1767571200

# Shapes: a fraction of the peak for each hour of the day; readings between two hours follow the
# line between them.
OFFICE = [0.38, 0.36, 0.35, 0.35, 0.36, 0.40, 0.52, 0.70, 0.86, 0.93, 0.96, 0.94,
          0.84, 0.92, 0.97, 0.98, 0.95, 0.88, 0.78, 0.68, 0.58, 0.50, 0.44, 0.40]
COOLING = [0.20, 0.18, 0.17, 0.17, 0.18, 0.20, 0.28, 0.40, 0.55, 0.68, 0.80, 0.88,
           0.93, 0.98, 1.00, 0.98, 0.92, 0.82, 0.68, 0.52, 0.40, 0.32, 0.26, 0.22]
HEATING = [0.45, 0.45, 0.48, 0.55, 0.70, 0.92, 1.00, 0.95, 0.80, 0.62, 0.50, 0.44,
           0.40, 0.38, 0.38, 0.40, 0.46, 0.58, 0.66, 0.62, 0.55, 0.50, 0.47, 0.45]
WATER = [0.08, 0.06, 0.05, 0.05, 0.07, 0.18, 0.55, 0.90, 0.80, 0.55, 0.45, 0.50,
         0.62, 0.50, 0.42, 0.40, 0.48, 0.70, 0.95, 1.00, 0.80, 0.52, 0.30, 0.14]
SITE = [(a * 820 + b * 310 + c * 160) / 1290 for a, b, c in zip(OFFICE, COOLING, HEATING)]


def _hash(*values):
    """A well-mixed 32-bit number of small integers."""
    x = 0x811C9DC5
    for v in values:
        x = ((x ^ (v & 0xFFFFFFFF)) * 0x01000193) & 0xFFFFFFFF
        x ^= x >> 13
        x = (x * 0x5BD1E995) & 0xFFFFFFFF
        x ^= x >> 15
    return x


def _unit(*values):
    """A number in [-1, 1) fixed by the values."""
    return _hash(*values) / 2147483648.0 - 1.0


def _drift(seed, seconds, period):
    """Slow noise in [-1, 1]: random knots every period seconds, joined by smooth steps."""
    k, rest = divmod(seconds, period)
    f = rest / period
    f = f * f * (3 - 2 * f)
    return _unit(seed, k) * (1 - f) + _unit(seed, k + 1) * f


class Profile:
    """One load: a peak, a daily shape, a weekend factor and how much it wanders."""

    def __init__(self, seed, peak, shape, weekend, wander=0.05, jitter=0.012):
        self.seed, self.peak, self.shape, self.weekend = seed, peak, shape, weekend
        self.wander, self.jitter = wander, jitter
        # The hourly rate of each hour of the week (Monday first), for counters.
        self.week = [self.hour_rate(h) for h in range(7 * 24)]
        self.week_total = sum(self.week)
        self.week_before = [0.0]
        for r in self.week:
            self.week_before.append(self.week_before[-1] + r)

    def factor(self, hour_of_week):
        return self.weekend if hour_of_week >= 5 * 24 else 1.0

    def hour_rate(self, hour_of_week):
        return self.peak * self.shape[hour_of_week % 24] * self.factor(hour_of_week)

    def fraction(self, seconds):
        """The load's share of its peak at a time (seconds since the origin), without noise."""
        hour, rest = divmod(seconds % (7 * 86400), 3600)
        a = self.shape[hour % 24] * self.factor(hour)
        b = self.shape[(hour + 1) % 24] * self.factor((hour + 1) % (7 * 24))
        return a + (b - a) * rest / 3600.0

    def power(self, seconds):
        noise = self.wander * _drift(self.seed, seconds, 1200) + self.jitter * _unit(self.seed, seconds // 60, 7)
        return max(0.0, self.peak * self.fraction(seconds) * (1.0 + noise))

    def counted(self, seconds):
        """What the load used from the origin to a time: whole weeks, the hours of this week,
        and the part of this hour at its rate."""
        weeks, rest = divmod(seconds, 7 * 86400)
        hour, second = divmod(rest, 3600)
        return weeks * self.week_total + self.week_before[hour] + self.week[hour] * second / 3600.0


class Device:
    """The registers of one device: a load, its counter's base and the voltage it sees."""

    def __init__(self, seed, load, counter_base, volts=230.0):
        self.seed, self.load, self.counter_base, self.volts = seed, load, counter_base, volts

    def voltage(self, s):
        daily = 1.6 * math.sin(2 * math.pi * ((s % 86400) / 86400.0 - 0.3))
        sag = 5.0 * self.load.fraction(s)
        return self.volts + 2.5 + daily - sag + 1.2 * _drift(self.seed + 1, s, 900) + 0.35 * _unit(self.seed, s // 60, 11)

    def power_factor(self, s):
        pf = 0.83 + 0.13 * self.load.fraction(s) + 0.02 * _drift(self.seed + 2, s, 1800)
        return min(0.99, max(0.8, pf))

    def reading(self, param, s):
        if param == "kWh":
            return self.counter_base + self.load.counted(s)
        if param == "kW":
            return self.load.power(s)
        if param == "V":
            return self.voltage(s)
        if param == "PF":
            return self.power_factor(s)
        if param == "A":
            # Three phases: P = 3 V I PF.
            return self.load.power(s) * 1000.0 / (3.0 * self.voltage(s) * self.power_factor(s))
        return None


class Pump(Device):
    """A drive whose speed follows the cooling load, never below 30 % (the chilled water keeps
    circulating at night), with a little wobble; it stops for maintenance on Sunday from 02:00 to
    04:00. Its power goes with the cube of the speed, 37 kW at full speed."""

    RATED_KW = 37.0

    def __init__(self, seed, cooling, counter_base):
        shape = [(self.speed_at(c) / 100.0) ** 3 for c in cooling.shape]
        super().__init__(seed, Profile(seed, self.RATED_KW, shape, 1.0, wander=0.0, jitter=0.0), counter_base)
        self.cooling = cooling

    @staticmethod
    def speed_at(share, wobble=0.0):
        return max(30.0, min(100.0, 25.0 + 70.0 * share + wobble))

    @staticmethod
    def stopped(s):
        return 6 * 86400 + 2 * 3600 <= s % (7 * 86400) < 6 * 86400 + 4 * 3600

    def speed(self, s):
        if self.stopped(s):
            return 0
        return int(round(self.speed_at(self.cooling.fraction(s), 3.0 * _drift(self.seed, s, 300))))

    def reading(self, param, s):
        if param == "Run":
            return 0 if self.stopped(s) else 1
        if param == "Speed":
            return self.speed(s)
        if param == "kWh":
            return self.counter_base + self.load.counted(s)
        return None


class WaterMeter(Device):
    """Flow in m3/h on a day of use, the total in m3 rising with it, and a pressure that drops a
    little when much is drawn."""

    def reading(self, param, s):
        if param == "Flow":
            return self.load.power(s)
        if param == "Total":
            return self.counter_base + self.load.counted(s)
        if param == "Pressure":
            return 4.7 - 1.1 * self.load.fraction(s) + 0.06 * _drift(self.seed, s, 900) + 0.01 * _unit(self.seed, s // 60)
        return None


# The plant's devices by their deviceId.
DEVICES = {
    1: Device(1, Profile(1, 1380.0, SITE, 0.62), 8_452_317.0, volts=231.0),
    11: Device(11, Profile(11, 820.0, OFFICE, 0.55), 3_126_804.0, volts=229.5),
    12: Device(12, Profile(12, 310.0, COOLING, 0.7, wander=0.08), 1_274_452.0, volts=230.5),
    21: WaterMeter(21, Profile(21, 42.0, WATER, 0.7, wander=0.1, jitter=0.04), 58_312.0),
    31: Pump(31, Profile(31, 1.0, COOLING, 0.8), 215_940.0),
    41: Device(41, Profile(41, 160.0, HEATING, 0.85, wander=0.06), 641_028.0, volts=230.0),
}

COUNTERS = ("kWh", "Total")
# Readings are stored with this many decimals: counters and power to hundredths, the rest finer.
DECIMALS = {"kWh": 2, "Total": 2, "kW": 2, "A": 1, "V": 1, "PF": 3, "Flow": 2, "Pressure": 3, "Speed": 0, "Run": 0}


def local_seconds(ms):
    """Seconds since the origin on the local clock."""
    s = ms // 1000
    return s + time.localtime(s).tm_gmtoff - ORIGIN_S


class PlantMeters:
    """The readings of the sample plant's devices; the peer asks it for every device and
    register it knows (see knows) and reads any other from its generator. A reading may be
    overridden (override(device, param, ms) -> value or None): the alarms raised on the plant
    put their reading into the data."""

    def __init__(self):
        self.override = None

    def knows(self, device_id, param):
        device = DEVICES.get(int(device_id))
        return device is not None and device.reading(param, 0) is not None

    def value(self, device_id, param, ms):
        if self.override:
            forced = self.override(int(device_id), param, ms)
            if forced is not None:
                return forced
        raw = DEVICES[int(device_id)].reading(param, local_seconds(ms))
        return round(raw, DECIMALS.get(param, 2))

    def aggregate(self, device_id, param, start, end):
        """The aggregate of an interval read once a minute (every 15 minutes over more than two
        days): first and last readings, least and greatest with their times, and the mean."""
        step = 60000 if end - start <= 2 * 86400000 else 900000
        times = range(start, end, step)
        readings = [(self.value(device_id, param, t), t) for t in times]
        low = min(readings)
        high = max(readings, key=lambda r: (r[0], -r[1]))
        return {"beginData": {"time": readings[0][1], "value": readings[0][0]},
                "endData": {"time": readings[-1][1], "value": readings[-1][0]},
                "minData": {"time": low[1], "value": low[0]},
                "maxData": {"time": high[1], "value": high[0]},
                "avg": round(sum(r[0] for r in readings) / len(readings), 4)}
