"""Runs Windows programs of the cross build under Wine on a private Xvfb display.

    wine_session.py check EXE            the program's exit code is the test's
    wine_session.py smoke --exe KORVANA_EXE --source SOURCE_DIR --passphrases FILE --screenshots DIR
        korvana.exe against the peer of both services on loopback, driven by a script of user
        steps (KORVANA_UI_SCRIPT): sign-up page, sign-up, main shell with the sample plant,
        language switch, closed by its window's close button; screenshots of the X screen at
        each pause of the script; the peer's state and the client's log checked afterwards.

Common options: --work DIR (scratch folder, default a temporary one), --wine-prefix DIR (kept
between runs: creating one takes a minute).
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

PEER_TIMEOUT = 15
RUN_TIMEOUT = 600


def log(text):
    print(f"wine-session: {text}", flush=True)


class Display:
    """A private Xvfb server; its number comes back through -displayfd."""

    def __init__(self, size="1920x1080x24"):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def screenshot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(["import", "-display", self.name, "-window", "root", path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        log(f"screenshot {path}")

    def close(self):
        self.process.terminate()
        self.process.wait(10)


def wine_environment(prefix, display):
    env = dict(os.environ)
    env.update({"WINEPREFIX": prefix, "WINEARCH": "win64", "WINEDEBUG": "-all", "DISPLAY": display.name,
                # No installers of Wine's optional runtimes at the first start.
                "WINEDLLOVERRIDES": "mscoree,mshtml=", "LC_ALL": "C.UTF-8"})
    env.pop("WAYLAND_DISPLAY", None)
    return env


def ensure_prefix(prefix, env):
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        log(f"creating the Wine prefix {prefix}")
        os.makedirs(prefix, exist_ok=True)
        subprocess.run(["wineboot", "--init"], env=env, check=True, timeout=600,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "--wait"], env=env, timeout=600)
    # The private display has no window manager. Wine leaves a window it lets a window manager
    # manage (any with a caption) to that manager when it is maximised, so its X window would keep
    # its earlier size while Windows' view of it fills the screen. Unmanaged, Wine places and sizes
    # the X windows itself, as Windows does.
    subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"],
                   env=env, check=True, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def windows_path(path):
    """The Unix path as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def stop_wine(env):
    subprocess.run(["wineserver", "--kill"], env=env, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_check(args, display, env):
    result = subprocess.run(["wine", args.exe], env=env, timeout=RUN_TIMEOUT, cwd=os.path.dirname(args.exe))
    log(f"{os.path.basename(args.exe)} exited with {result.returncode}")
    return result.returncode


class Peer:
    def __init__(self, source, data, passphrases):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(source, "tests/peer/run_peer.py"), "--data", data,
             "--passphrases", passphrases, "--sample", "plant", "--exit-with-stdin"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the peer did not start")
        self.ports = json.loads(line)

    def control(self, path):
        url = f"http://127.0.0.1:{self.ports['mainPort']}{path}"
        with urllib.request.urlopen(url, timeout=PEER_TIMEOUT) as reply:
            return json.loads(reply.read())

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()


# The user's steps: the sign-up page comes first on a service without accounts; the form is
# filled by keyboard from its first field on and sent with Enter. On every page the window's title
# bar must start where Windows says the client area starts and span it ("frame").
SCRIPT = """\
timeout 240
expect Sign up
timeout 60
pause signup
frame windowTitleBar
focus signUpUserName
type admin
key Tab
type s3cret
key Tab
type s3cret
key Return
expect ENG
expect {plant_text}
pause shell
frame windowTitleBar
click languageMenu
choose VN
expect VN
expect {vietnamese_text}
pause shell-vi
frame windowTitleBar
click closeButton
"""


def run_smoke(args, display, env):
    data = os.path.join(args.work, "data")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    peer = Peer(args.source, data, args.passphrases)
    try:
        with open(os.path.join(args.source, "assets/config.json"), encoding="utf-8") as file:
            config = json.load(file)
        config.update({"serviceIp": "127.0.0.1", "servicePort": peer.ports["mainPort"],
                       "serviceWsPort": peer.ports["mainWsPort"], "gatewayIp": "127.0.0.1",
                       "gatewayPort": peer.ports["gatewayPort"], "gatewayWsPort": peer.ports["gatewayWsPort"]})
        with open(os.path.join(data, "config.json"), "w", encoding="utf-8") as file:
            json.dump(config, file)

        script = os.path.join(args.work, "ui-script.txt")
        report = script + ".log"
        for stale in [report] + [os.path.join(args.work, n) for n in os.listdir(args.work) if n.endswith(".done")]:
            if os.path.exists(stale):
                os.remove(stale)
        steps = SCRIPT.format(plant_text=args.plant_text, vietnamese_text=args.vietnamese_text)
        if args.native:
            # Only the Windows layer reports a client area to compare with.
            steps = "".join(line for line in steps.splitlines(True) if not line.startswith("frame "))
        with open(script, "w", encoding="utf-8") as file:
            file.write(steps)

        # A user who never signed in: no preferences from an earlier run.
        if args.native:
            run_env = dict(env, KORVANA_UI_SCRIPT=script, QT_QPA_PLATFORM="xcb",
                           XDG_CONFIG_HOME=os.path.join(args.work, "xdg-config"),
                           XDG_DATA_HOME=os.path.join(args.work, "xdg-data"))
            shutil.rmtree(run_env["XDG_CONFIG_HOME"], ignore_errors=True)
            command = [args.exe]
        else:
            subprocess.run(["wine", "reg", "delete", "HKCU\\Software\\Korvana", "/f"], env=env, timeout=120,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            run_env = dict(env, KORVANA_UI_SCRIPT=windows_path(script))
            command = ["wine", args.exe]
        korvana = subprocess.Popen(command, env=run_env, cwd=data)
        seen = 0
        deadline = time.monotonic() + RUN_TIMEOUT
        while korvana.poll() is None and time.monotonic() < deadline:
            time.sleep(0.5)
            if not os.path.exists(report):
                continue
            with open(report, encoding="utf-8") as file:
                lines = file.read().splitlines()
            for line in lines[seen:]:
                log(f"step: {line}")
                if line.startswith("pause "):
                    name = line.split(" ", 1)[1]
                    display.screenshot(os.path.join(args.screenshots, f"windows-{name}.png"))
                    open(os.path.join(args.work, name + ".done"), "w").close()
            seen = len(lines)
        if korvana.poll() is None:
            display.screenshot(os.path.join(args.screenshots, "windows-timeout.png"))
            korvana.kill()
            log("korvana.exe did not end in time")
            return 1
        lines = []
        if os.path.exists(report):
            with open(report, encoding="utf-8") as file:
                lines = file.read().splitlines()
        for line in lines[seen:]:
            log(f"step: {line}")

        failures = []
        if not lines:
            failures.append("korvana.exe never started the script (no report)")
        if korvana.returncode != 0:
            failures.append(f"korvana.exe exited with {korvana.returncode}")
        if not lines or lines[-1] != "done":
            failures.append("the script did not reach its end")
        accounts = peer.control("/_control/config")["data"]["account"]
        if [(a["username"], a["role"]) for a in accounts] != [("admin", "root")]:
            failures.append(f"the peer holds the accounts {accounts}")
        logs = ""
        logs_dir = os.path.join(data, "logs")
        for name in sorted(os.listdir(logs_dir)) if os.path.isdir(logs_dir) else []:
            with open(os.path.join(logs_dir, name), encoding="utf-8", errors="replace") as file:
                logs += file.read()
        for expected in ("ListenMainService connected to socket server",
                         "ListenGatewayService connected to socket server", "Configuration version 1 applied"):
            if expected not in logs:
                failures.append(f"the client's log lacks '{expected}'")
        for failure in failures:
            log(f"FAIL: {failure}")
        return 1 if failures else 0
    finally:
        peer.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=("check", "smoke"))
    parser.add_argument("exe", nargs="?", help="the program (check)")
    parser.add_argument("--exe", dest="korvana", help="korvana.exe in its deployed folder (smoke)")
    parser.add_argument("--source", help="the source folder (smoke)")
    parser.add_argument("--passphrases", help="generated/passphrases.json of the build (smoke)")
    parser.add_argument("--screenshots", help="where the screenshots go (smoke)")
    parser.add_argument("--plant-text", default="Plant 工廠", help="a text the main shell shows for the sample plant")
    parser.add_argument("--vietnamese-text", default="Bảng điều khiển", help="a text the main shell shows in Vietnamese")
    parser.add_argument("--work", help="scratch folder")
    parser.add_argument("--native", action="store_true",
                        help="run a Linux build of korvana the same way, without Wine (to compare)")
    parser.add_argument("--wine-prefix", required=True)
    args = parser.parse_args()
    if args.mode == "smoke":
        args.exe = args.korvana
    if not args.exe or not os.path.isfile(args.exe):
        parser.error(f"no program {args.exe}")
    args.exe = os.path.abspath(args.exe)
    own_work = args.work is None
    args.work = args.work or tempfile.mkdtemp(prefix="korvana-wine-")
    os.makedirs(args.work, exist_ok=True)

    display = Display()
    env = wine_environment(os.path.abspath(args.wine_prefix), display)
    try:
        if not args.native:
            ensure_prefix(os.path.abspath(args.wine_prefix), env)
        code = run_check(args, display, env) if args.mode == "check" else run_smoke(args, display, env)
    finally:
        stop_wine(env)
        display.close()
        if own_work:
            shutil.rmtree(args.work, ignore_errors=True)
    return code


if __name__ == "__main__":
    sys.exit(main())
