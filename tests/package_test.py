"""Builds the Debian package, unpacks it into a temporary root and starts the program from there.

The unpacked program opens its window on a private Xvfb, collects from the sample marketplace and,
at the reminder's second, plays the sound.mp3 that lies beside it and sends the desktop
notification to a notification service of the test's own on the private session bus. Both processes see a clock made to start at 09:54:40 (libfaketime), so the offers
of 10:00 alert at 09:55:00, twenty seconds in. The program fetches its built-in index address
through the host's proxy setting (http_proxy), which points at a small proxy here that hands
every request to the sample marketplace.
Runs under dbus-run-session. Usage: package_test.py <build folder> <sample-marketplace> <index URL>
Exit 0 passed, 1 failed, 77 skipped (an index address the proxy cannot serve).
"""
import ctypes
import glob
import http.client
import http.server
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from xtest import fail, require_tools, start_xvfb, wait_for

TITLE = "Tessarine Powered By Velmo!"
# The reminder's notification: its title, and a line for each offer, its start time first.
REMINDER_TITLE = "秒杀提醒"
FAKE_START = "@2014-06-06 09:54:40"
RUNTIME_DEPENDS = ["libqt6widgets6", "libqt6multimedia6", "libqt6dbus6", "libcurl4", "libjson-c5",
                   "gstreamer1.0-plugins-good", "fonts-noto-cjk", "fonts-wqy-microhei"]


def skip(message):
    print("SKIP: " + message)
    sys.exit(77)


def build_package(build, work):
    output = os.path.join(work, "package")
    run = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                          "-B", output], capture_output=True, text=True)
    if run.returncode != 0:
        fail("cpack:\n" + run.stdout + run.stderr)
    packages = glob.glob(os.path.join(output, "tessarine_*.deb"))
    if len(packages) != 1:
        fail("cpack made %s" % packages)
    depends = subprocess.run(["dpkg-deb", "-f", packages[0], "Depends"], capture_output=True,
                             text=True, check=True).stdout
    named = {item.strip().split(" ")[0] for item in depends.split(",")}
    missing = [package for package in RUNTIME_DEPENDS if package not in named]
    if missing:
        fail("the package does not depend on %s (Depends: %s)" % (missing, depends.strip()))
    # Qt's own Chinese texts in the window's dialogs.
    recommends = subprocess.run(["dpkg-deb", "-f", packages[0], "Recommends"], capture_output=True,
                                text=True, check=True).stdout
    if "qt6-translations-l10n" not in {item.strip().split(" ")[0] for item in recommends.split(",")}:
        fail("the package does not recommend qt6-translations-l10n (Recommends: %s)" % recommends.strip())
    root = os.path.join(work, "root")
    subprocess.run(["dpkg-deb", "-x", packages[0], root], check=True)
    print("PASS: the package declares its run-time dependencies and recommendations, and unpacks")
    return root


class Forwarder(http.server.BaseHTTPRequestHandler):
    """A proxy that serves every address from the sample marketplace: the index address by the
    marketplace's index page, any other by the marketplace's page of the same path."""
    protocol_version = "HTTP/1.0"
    index_url = ("", "")  # host and path of the program's built-in index address
    marketplace_port = 0
    index_requested = threading.Event()

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        path = (parts.path or "/") + ("?" + parts.query if parts.query else "")
        if (parts.netloc, path) == self.index_url:
            path = "/"
            Forwarder.index_requested.set()
        connection = http.client.HTTPConnection("127.0.0.1", self.marketplace_port, timeout=30)
        connection.request("GET", path)
        reply = connection.getresponse()
        body = reply.read()
        self.send_response(reply.status)
        self.send_header("Content-Type", reply.getheader("Content-Type", "text/html"))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        connection.close()

    def log_message(self, *args):
        pass


NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_XML = """<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg direction="out" type="as"/></method>
  <method name="Notify">
    <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
    <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
    <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/><arg direction="out" type="u"/>
  </method>
  <method name="CloseNotification"><arg direction="in" type="u"/></method>
  <method name="GetServerInformation">
    <arg direction="out" type="s"/><arg direction="out" type="s"/><arg direction="out" type="s"/>
    <arg direction="out" type="s"/>
  </method>
</interface></node>"""


class NotificationService:
    """The desktop's notification service, as a desktop offers it on the session bus: it answers
    what it can show and keeps the summary and body of every notification it is asked to show."""

    def __init__(self):
        self.shown = []
        self.lock = threading.Lock()
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        interface = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
        self.bus.register_object("/org/freedesktop/Notifications", interface, self.on_call, None, None)
        # Owned before the program starts, so its first question finds the service.
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "RequestName", GLib.Variant("(su)", (NOTIFICATIONS, 4)),
                                   GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
        if reply.unpack()[0] != 1:
            fail("the test could not own " + NOTIFICATIONS)
        self.loop = GLib.MainLoop()
        threading.Thread(target=self.loop.run, daemon=True).start()

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
        elif method == "Notify":
            _, _, _, summary, body = parameters.unpack()[:5]
            with self.lock:
                self.shown.append((summary, body))
                number = len(self.shown)
            invocation.return_value(GLib.Variant("(u)", (number,)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test", "test", "1", "1.2")))
        else:
            invocation.return_value(None)

    def showed(self, title, line_start):
        with self.lock:
            return any(summary == title and any(line.startswith(line_start) for line in body.split("\n"))
                       for summary, body in self.shown)

    def stop(self):
        self.loop.quit()


class OpenWatch:
    """Reports when any process opens a file (inotify), without polling it."""

    def __init__(self, path):
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, path.encode(), 0x20) < 0:  # IN_OPEN
            fail("cannot watch " + path)

    def wait(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        return bool(ready)


def main():
    build, marketplace_program, index_url = sys.argv[1:4]
    require_tools(["cpack", "dpkg-deb", "Xvfb", "xdotool"])
    faketime = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not faketime:
        fail("libfaketime is not installed (scripts/install-deps.sh --tests installs it)")
    if not index_url.startswith("http://"):
        skip("the index address %s cannot be served through a plain proxy" % index_url)

    work = tempfile.mkdtemp()
    processes = []
    try:
        root = build_package(build, work)
        program = os.path.join(root, "usr/bin/tessarine")
        sound = os.path.join(root, "usr/lib/tessarine/sound.mp3")
        clock = dict(LD_PRELOAD=faketime[0], FAKETIME=FAKE_START, FAKETIME_DONT_FAKE_MONOTONIC="1")

        marketplace = subprocess.Popen(
            [marketplace_program, "--feeds", "1", "--pages", "1", "--offers", "3"],
            stdout=subprocess.PIPE, text=True, env=dict(os.environ, **clock))
        processes.append(marketplace)
        listening = marketplace.stdout.readline()
        if not listening.startswith("listening on "):
            fail("the sample marketplace did not start")
        index = urllib.parse.urlsplit(index_url)
        Forwarder.index_url = (index.netloc, (index.path or "/") + ("?" + index.query if index.query else ""))
        Forwarder.marketplace_port = urllib.parse.urlsplit(listening.split()[-1]).port
        proxy = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Forwarder)
        threading.Thread(target=proxy.serve_forever, daemon=True).start()

        xvfb, display = start_xvfb(work)
        processes.append(xvfb)
        notifications = NotificationService()
        watch = OpenWatch(sound)

        environment = {key: value for key, value in os.environ.items()
                       if key not in ("QT_QPA_PLATFORM", "no_proxy", "NO_PROXY", "WAYLAND_DISPLAY")}
        environment.update(clock, DISPLAY=display, http_proxy="http://127.0.0.1:%d" % proxy.server_port)
        # The program's list and its single-window socket of this run only, never the user's.
        for variable, folder in (("XDG_DATA_HOME", "data"), ("XDG_RUNTIME_DIR", "run")):
            os.makedirs(os.path.join(work, folder), mode=0o700)
            environment[variable] = os.path.join(work, folder)
        tessarine = subprocess.Popen([program], env=environment)
        processes.append(tessarine)

        found = subprocess.run(["timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name",
                                "^" + TITLE + "$"], env=environment, capture_output=True, text=True)
        window = found.stdout.split()[0] if found.stdout.split() else fail("the window did not open")
        geometry = subprocess.run(["xdotool", "getwindowgeometry", window], env=environment,
                                  capture_output=True, text=True).stdout
        if "893x619" not in geometry:
            fail("the window is not 893 x 619: " + geometry)
        print("PASS: the unpacked program opens its window")

        # 刷新 stands at (11, 442) in the panel at (666, 2), 80 x 22: its middle.
        for _ in range(5):
            subprocess.run(["xdotool", "mousemove", "--window", window, str(666 + 11 + 40), str(2 + 442 + 11),
                            "click", "1"], env=environment, check=True)
            if Forwarder.index_requested.wait(5):
                break
        else:
            fail("刷新 did not start a collection")

        # The offers of 10:00 alert at 09:55:00; should the collection miss that second, the offer
        # of 10:01 alerts a minute later.
        if not watch.wait(100):
            fail("the program never opened " + sound)
        print("PASS: the reminder plays the sound.mp3 beside the installed program")

        wait_for("the reminder's desktop notification naming an offer",
                 lambda: notifications.showed(REMINDER_TITLE, "10:0"))
        print("PASS: the reminder's desktop notification was sent")

        subprocess.run(["xdotool", "key", "--window", window, "Escape"], env=environment)
        try:
            if tessarine.wait(timeout=30) != 0:
                fail("the program ended with %d" % tessarine.returncode)
        except subprocess.TimeoutExpired:
            fail("Esc did not end the program")
        proxy.shutdown()
        notifications.stop()
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
                process.wait()
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
