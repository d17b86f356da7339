"""Reads the program's window the way a screen reader does, through AT-SPI.

Runs under a private session bus (dbus-run-session) with Xvfb started here, and drives
screenreader_probe: it checks the accessible names of the controls, presses 刷新 through the
accessibility bus, selects a row with the mouse, reads the detail panel's edit boxes, watches the
row for restock from its menu and hears the mark in its name, and waits for the reminder's
balloon to be announced as an alert.
Usage: screenreader_test.py <probe>. Exit 0 passed, 1 failed (with the reason).
"""
import os
import shutil
import subprocess
import sys
import tempfile

from xtest import fail, require_tools, start_xvfb, wait_for

TITLE = "Tessarine Powered By Velmo!"
BALLOON = "注意，还有５分钟就有秒杀了"
# The edit boxes of the detail panel by their spoken names, with the grid column each one shows.
EDIT_BOXES = {"秒杀价": 2, "原价": 10, "总库存": 5, "秒杀时间": 0, "秒杀地址": 7}
NAMED = {  # role and name of the controls whose caption says nothing by itself
    ("table", "秒杀商品"), ("label", "商品图片"), ("label", "手机秒杀二维码"),
    ("progress bar", "载入进度"), ("panel", "商品详情"), ("push button", "作者主页"),
    ("status bar", "状态条"),
}
SELECTED_ROW = 2
CONTROLS = {"push button", "radio button", "check box", "combo box", "text", "table", "progress bar"}


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        if child.getRoleName() != "table":  # a table's cells are read through its Table interface
            yield from descendants(child)


def find_app(pyatspi, pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find(app, role, name):
    for node in descendants(app):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def check_names(window):
    seen = {(node.getRoleName(), node.name) for node in descendants(window)}
    missing = NAMED - seen
    if missing:
        fail("controls without their names: %s" % sorted(missing))
    nameless = [node.getRoleName() for node in descendants(window)
                if node.getRoleName() in CONTROLS and not node.name
                and node.parent.getRoleName() != "combo box"]
    if nameless:
        fail("controls a screen reader cannot name: %s" % nameless)
    for name in EDIT_BOXES:
        if not find(window, "text", name):
            fail("no edit box named %s" % name)
    print("PASS: every control has a name; the edit boxes are named by their labels")


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            action.doAction(i)
            return
    fail("%s has no Press action" % node.name)


def select_row(window, row):
    import pyatspi
    table = find(window, "table", "秒杀商品").queryTable()
    cell = table.getAccessibleAt(row, 1)
    x, y, width, height = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], check=True)
    return table


def check_selection(window):
    table = find(window, "table", "秒杀商品").queryTable()
    wait_for("the collection to fill the grid", lambda: table.nRows >= 3)
    statistics = wait_for("the offer count", lambda: find_label_described(window, "秒杀统计"))
    if not statistics.name.startswith("秒杀商品数："):
        fail("the count label reads %r" % statistics.name)
    select_row(window, SELECTED_ROW)
    row = SELECTED_ROW
    for name, column in EDIT_BOXES.items():
        box = find(window, "text", name).queryText()
        expected = table.getAccessibleAt(row, column).name
        wait_for("%s to show %r" % (name, expected), lambda: box.getText(0, -1) == expected)
    if not table.getAccessibleAt(row, 1).name:
        fail("the selected row's cells have no text")
    print("PASS: after a selection the edit boxes read the selected row's cells")


def shown_windows():
    """The probe's windows on the screen: its main window, and a menu while one is open."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "screenreader_probe"],
                           capture_output=True, text=True)
    return len(found.stdout.split())


def check_watched_mark(window, row):
    """The selected row watched from its menu (the Menu key, then 关注补货, the fourth entry)."""
    table = find(window, "table", "秒杀商品").queryTable()
    name = table.getAccessibleAt(row, 1).name
    before = shown_windows()
    subprocess.run(["xdotool", "key", "Menu"], check=True)
    wait_for("the row menu", lambda: shown_windows() > before)
    subprocess.run(["xdotool", "key", "--delay", "30", "Down", "Down", "Down", "Down", "Return"], check=True)
    wait_for("the watched row's name to say so",
             lambda: table.getAccessibleAt(row, 1).name == "已关注补货，" + name)
    print("PASS: a watched row's name says it is watched")


def find_label_described(window, description):
    for node in descendants(window):
        if node.getRoleName() == "label" and node.description == description and node.name:
            return node
    return None


def check_balloon(probe):
    import pyatspi
    from gi.repository import GLib
    announced = []
    loop = GLib.MainLoop()

    def on_showing(event):
        if event.detail1 == 1 and event.source.getRoleName() == "alert":
            announced.append(event.source.name)
            loop.quit()

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    # The listener reaches the program through the registry a moment later: ask again until the
    # announcement comes, within a bounded number of tries.
    for _ in range(30):
        probe.stdin.write(b"balloon\n")
        probe.stdin.flush()
        GLib.timeout_add(1000, loop.quit)
        loop.run()
        if announced:
            break
    pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")
    if not announced:
        fail("the balloon was never announced")
    if announced[0] != BALLOON:
        fail("the balloon was announced as %r" % announced[0])
    print("PASS: the balloon is announced as an alert with its text")


def main():
    probe_path = sys.argv[1]
    require_tools(["Xvfb", "xdotool"])
    try:
        import pyatspi  # noqa: F401 (Debian's python3-pyatspi)
    except ImportError:
        fail("python3-pyatspi is not installed (scripts/install-deps.sh --tests installs it)")
    work = tempfile.mkdtemp()
    xvfb, os.environ["DISPLAY"] = start_xvfb(work)
    probe = subprocess.Popen([probe_path], stdin=subprocess.PIPE)
    try:
        import pyatspi
        app = wait_for("the probe on the accessibility bus", lambda: find_app(pyatspi, probe.pid))
        window = wait_for("the window", lambda: find(app, "frame", TITLE))
        wait_for("the window's controls", lambda: find(window, "push button", "刷新"))
        check_names(window)
        press(find(window, "push button", "刷新"))
        check_selection(window)
        check_watched_mark(window, SELECTED_ROW)
        check_balloon(probe)
        probe.stdin.write(b"quit\n")
        probe.stdin.flush()
        if probe.wait(timeout=30) != 0:
            fail("the probe ended with %d" % probe.returncode)
    finally:
        if probe.poll() is None:
            probe.stdin.write(b"quit\n")
            probe.stdin.flush()
            try:
                probe.wait(timeout=10)
            except subprocess.TimeoutExpired:
                probe.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
