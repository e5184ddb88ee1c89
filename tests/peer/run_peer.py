"""Starts a peer of the main service and the gateway on loopback.

    /usr/bin/python3 tests/peer/run_peer.py --data FOLDER --passphrases BUILD/generated/passphrases.json

With --state-file the installation it holds survives a restart; with --gateway-status ok the
gateway tells each identified client it is ready.
It writes FOLDER/data/key.dat and FOLDER/data/gateway_key.dat, binds free ports on 127.0.0.1
for the four listeners and prints one JSON line with them:
{"mainPort", "mainWsPort", "gatewayPort", "gatewayWsPort"} (also written to --ports-file).
The control channel is http://127.0.0.1:<mainPort>/_control/... (see control.py). It stops on
SIGTERM or SIGINT, and with --exit-with-stdin when its standard input closes.
"""

import argparse
import asyncio
import json
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from aiohttp import web  # noqa: E402

import control  # noqa: E402
import history  # noqa: E402
import gateway_service  # noqa: E402
import main_service  # noqa: E402
from sockets import SocketHub  # noqa: E402
from state import PeerState  # noqa: E402


def parse_args():
    parser = argparse.ArgumentParser(description="peer of the main service and the gateway")
    parser.add_argument("--data", required=True, help="data folder of the client")
    parser.add_argument("--passphrases", required=True, help="passphrases.json of the build")
    parser.add_argument("--ports-file", help="also write the ports line to this file")
    parser.add_argument("--no-session-files", action="store_true",
                        help="do not write the session files at start")
    parser.add_argument("--ports", help="the four ports to listen on, main,mainWs,gateway,gatewayWs (default: free ones)")
    parser.add_argument("--state-file",
                        help="keep the installation in this file between runs (read at start, written on change)")
    parser.add_argument("--gateway-status", choices=("ok", "noDomain", "badDomain", "noService"),
                        help="the status the gateway sends each client once it is identified")
    parser.add_argument("--sample", choices=("small", "plant"), default="small",
                        help="the installation to start with: one device, or a plant with pages of every kind")
    parser.add_argument("--live-alarms", action="store_true",
                        help="a moving sample installation: active alarms of the last two hours and "
                             "a new one every two minutes, each announced on the main socket; "
                             "connection, range and usage alarm histories of the last week, growing")
    parser.add_argument("--exit-with-stdin", action="store_true",
                        help="stop when standard input reaches its end")
    return parser.parse_args()


async def start(app, port=0):
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    site = web.TCPSite(runner, "127.0.0.1", port)
    await site.start()
    return runner, runner.addresses[0][1]


async def main():
    args = parse_args()
    with open(args.passphrases, encoding="utf-8") as f:
        passphrases = json.load(f)
    state = PeerState(os.path.abspath(args.data), passphrases, args.state_file, args.sample)
    state.gateway_status = args.gateway_status
    if not args.no_session_files:
        for service in ("main", "gateway"):
            state.write_session_file(service)

    hubs = {"main": SocketHub(state, "main"), "gateway": SocketHub(state, "gateway")}
    if args.live_alarms:
        state.series["active"] = history.Series(count=60, step=120000, live=True)
        # Alarm histories of the last week, growing: a connection alarm every 20 minutes, a
        # range and a usage alarm every 7 and 11 minutes, some naming a rule deleted since.
        state.series["connection"] = history.Series(count=504, step=1200000, live=True)
        state.series["range"] = history.Series(count=1440, step=420000, live=True, orphan_every=23)
        state.series["usage"] = history.Series(count=916, step=660000, live=True, orphan_every=29)
    main_app = main_service.build_app(state)
    control.add_routes(main_app, state, hubs)
    runners = []
    ports = {}
    wanted = [int(p) for p in args.ports.split(",")] if args.ports else [0, 0, 0, 0]
    for (name, app), port in zip((("mainPort", main_app), ("mainWsPort", hubs["main"].build_app()),
                      ("gatewayPort", gateway_service.build_app(state)),
                      ("gatewayWsPort", hubs["gateway"].build_app())), wanted):
        runner, ports[name] = await start(app, port)
        runners.append(runner)

    line = json.dumps(ports)
    if args.ports_file:
        with open(args.ports_file + ".tmp", "w", encoding="utf-8") as f:
            f.write(line + "\n")
        os.replace(args.ports_file + ".tmp", args.ports_file)
    print(line, flush=True)

    loop = asyncio.get_running_loop()
    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    if args.exit_with_stdin:
        reader = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)

        async def watch_stdin():
            while await reader.read(4096):
                pass
            stop.set()
        loop.create_task(watch_stdin())
    if args.live_alarms:
        async def announce_alarms():
            seen = state.series["active"].count
            while True:
                await asyncio.sleep(5)
                count = state.series["active"].count
                if count != seen:
                    seen = count
                    await hubs["main"].push(json.dumps({"type": "alarm", "data": None}))
        loop.create_task(announce_alarms())
    await stop.wait()
    for hub in hubs.values():
        await hub.close_all()
    for runner in runners:
        await runner.cleanup()


if __name__ == "__main__":
    asyncio.run(main())
