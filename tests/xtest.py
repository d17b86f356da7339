"""What the Python tests on a private X display share: failing with the reason, bounded waits
on a condition, and an Xvfb that starts reliably."""
import os
import subprocess
import sys
import time


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(what, condition, seconds=30):
    """Polls the condition until it gives a true value, for a bounded time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def start_xvfb(work):
    """Starts Xvfb on a display number it picks itself and names on a descriptor; returns the
    server and its display name. -noreset keeps the server up when its first client leaves, so
    the next one never meets a reset. Three attempts, then the test fails with the server's words."""
    named = os.path.join(work, "display")
    log = os.path.join(work, "xvfb.log")
    for _ in range(3):
        with open(named, "w") as display_file, open(log, "w") as log_file:
            server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(display_file.fileno()), "-noreset", "-screen", "0",
                 "1280x800x24", "-nolisten", "tcp"],
                pass_fds=[display_file.fileno()], stdout=log_file, stderr=subprocess.STDOUT)

        def named_display():
            with open(named) as display_file:
                content = display_file.read()
            return content.strip() if content.endswith("\n") else server.poll() is not None

        number = wait_for("Xvfb", named_display)
        if server.poll() is None:
            return server, ":" + number
    with open(log) as log_file:
        fail("Xvfb did not start in 3 attempts:\n" + log_file.read())


def require_tools(tools):
    import shutil
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        fail("not installed: %s (scripts/install-deps.sh --tests installs them)" % " ".join(missing))
