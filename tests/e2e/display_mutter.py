#!/usr/bin/env python3
"""The demo under mutter, GNOME's compositor, headless, natively on Wayland
and through Xwayland: the window becomes full screen and activated and frames
reach it, the compositor's close (Alt+F4) ends the demo with 0, out of sight
(another window active; through Xwayland also minimised) it leaves the cores
alone and back in sight it draws again, and mutter killed ends it with 1
within a second, the terminal's settings restored.

Usage: display_mutter.py PATH-TO-TESSIK wayland|xwayland

mutter runs with a session bus of its own (dbus-run-session) and a virtual
1280 x 720 monitor; as root, it and the demo run as the user nobody, like
sway in display_sway.py (both started by harness.py). Bare mutter has no screenshot tool: natively, the
demo's Wayland requests and SDL's window events (WAYLAND_DEBUG,
SDL_EVENT_LOGGING) show the configure, the activation and the frames
committed; through Xwayland, the X server shows them. Keys come from
mutter's remote-desktop virtual keyboard (mutter_keys.py). Exits 77
(skipped) when mutter or a tool is missing.
"""
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from checks import check, children, cores_used, end_process, idle_use, report, wait_for
from harness import SKIP, Compositor, Demo, copy_for_user, missing_tools

WIDTH, HEIGHT = 1280, 720
# Keysyms: Shift, Alt, F4.
SHIFT, ALT, F4 = 0xFFE1, 0xFFE9, 0xFFC1


class Mutter(Compositor):
    """A headless mutter with one virtual monitor, on a session bus of its
    own. It runs our command once it serves clients, with no input, and ends
    when the command ends: here when the test ends it."""

    NAME = "mutter"
    READY_VARIABLES = ("WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS")

    def __init__(self, workdir):
        super().__init__(workdir)
        self.keeper = int(open(os.path.join(self.runtime, "keeper")).read())

    def command(self, announce):
        keeper = f"echo $$ > {self.runtime}/keeper && {announce} && exec sleep 3600"
        return ["dbus-run-session", "--", "mutter", "--headless", "--wayland",
                "--virtual-monitor", f"{WIDTH}x{HEIGHT}", "--", "sh", "-c", keeper]

    def kill(self):
        """Kills mutter itself, not the bus it runs on."""
        for pid, name in children(self.process.pid):
            if name == "mutter":
                os.kill(pid, signal.SIGKILL)

    def stop(self):
        # The command outlives a killed mutter.
        try:
            os.kill(self.keeper, signal.SIGTERM)
        except (AttributeError, ProcessLookupError):
            pass
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.kill()
        super().stop()


class Keys:
    """mutter's virtual keyboard, through mutter_keys.py run by `python`."""

    def __init__(self, mutter, python):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mutter_keys.py")
        self.process = subprocess.Popen(mutter.as_user + [python, script], env=mutter.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.ready = self.answer() == "ready"

    def answer(self):
        if not select.select([self.process.stdout], [], [], 10)[0]:
            return None
        return self.process.stdout.readline().decode().strip()

    def press(self, *keysyms):
        """Presses the keys together; whether mutter took them."""
        if not self.ready:
            return False
        self.process.stdin.write((" ".join(f"{k:x}" for k in keysyms) + "\n").encode())
        self.process.stdin.flush()
        return self.answer() == "sent"

    def stop(self):
        self.process.stdin.close()
        end_process(self.process)


def python_with_dbus():
    """A Python that has the dbus module: this one, or the system's, where
    Debian's python3-dbus installs it."""
    for python in (sys.executable, "/usr/bin/python3"):
        if shutil.which(python) and subprocess.run(
                [python, "-c", "import dbus"], capture_output=True).returncode == 0:
            return python
    return None


def read(path):
    return open(path, errors="replace").read() if os.path.exists(path) else ""


def wayland_window_state(log):
    """From the demo's log: whether a configure made the window full screen
    at the monitor's size with a second state (activated), whether SDL
    reported it activated, and how many frames it committed."""
    text = read(log)
    fullscreen = re.search(rf"xdg_toplevel@\d+\.configure\({WIDTH}, {HEIGHT}, array\[(8|12|16)\]\)",
                           text)
    activated = "SDL_WINDOWEVENT_FOCUS_GAINED" in text
    frames = len(re.findall(r"wl_surface@\d+\.attach\(wl_buffer@", text))
    return bool(fullscreen), activated, frames


def x11_window(mutter, name="^Tessik$"):
    found = mutter.run(["xdotool", "search", "--onlyvisible", "--name", name])
    windows = found.stdout.split()
    return windows[-1].decode() if found.returncode == 0 and windows else None


def focus_gained(demo_log):
    return "SDL_WINDOWEVENT_FOCUS_GAINED" in read(demo_log)


def x11_shown_window(mutter, demo_log):
    """The demo's X window once SDL has reported the focus gained: SDL
    replaces the first window it makes as it sets up its renderer, and only
    the one that stays gets the focus."""
    return x11_window(mutter) if focus_gained(demo_log) else None


def x11_window_state(mutter, window):
    """Whether the X window is full screen, the active one, and what it
    shows: (pixels not black, distinct colours) of a capture, and whether
    that covers the monitor. None while the window is not viewable: SDL
    replaces the first window it makes, and a capture of a window that went
    away does not return."""
    info = mutter.run(["xwininfo", "-id", window])
    if info.returncode != 0 or b"IsViewable" not in info.stdout:
        return None
    state = mutter.run(["xprop", "-id", window, "_NET_WM_STATE"]).stdout.decode()
    active = mutter.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout.decode().split()
    try:
        shot = mutter.run(["import", "-window", window, "-depth", "8", "rgb:-"], timeout=2).stdout
    except subprocess.TimeoutExpired:
        return None
    pixels = [shot[i:i + 3] for i in range(0, len(shot), 3)]
    lit = sum(1 for pixel in pixels if pixel != b"\0\0\0")
    return ("_NET_WM_STATE_FULLSCREEN" in state,
            bool(active) and active[-1].startswith("0x") and int(active[-1], 16) == int(window),
            (lit, len(set(pixels))), len(shot) == WIDTH * HEIGHT * 3)


def check_shown(mutter, demo_log, kind, native):
    """Full screen, activated and showing frames, within fifteen seconds."""
    if native:
        def state():
            return wayland_window_state(demo_log)

        def good(state):
            return state[0] and state[1] and state[2] >= 10
    else:
        def state():
            window = x11_shown_window(mutter, demo_log)
            return x11_window_state(mutter, window) if window else None

        def good(state):
            return state and state[0] and state[1] and state[3] \
                and state[2][0] * 5 > WIDTH * HEIGHT and state[2][1] > 1000
    found = wait_for(lambda: (lambda now: now if good(now) else None)(state()), 15)
    last = found or state()
    print(f"{kind}: shown: {last}")
    if not found:
        print("the demo's log ends:", read(demo_log)[-1500:], sep="\n")
    if native:
        fullscreen, activated, frames = last
        check(fullscreen, f"{kind}: no configure made the window full screen and activated")
        check(activated, f"{kind}: SDL never reported the window activated")
        check(frames >= 10, f"{kind}: only {frames} frames committed")
    else:
        check(focus_gained(demo_log), f"{kind}: SDL never reported the focus gained")
        check(last is not None, f"{kind}: the demo's window was not found")
        if last:
            fullscreen, active, (lit, colours), whole = last
            check(fullscreen, f"{kind}: the window is not full screen")
            check(active, f"{kind}: the window is not the active one")
            check(whole and lit * 5 > WIDTH * HEIGHT and colours > 1000,
                  f"{kind}: the window shows no frame ({lit} pixels lit, {colours} colours)")


def focus_changes(demo_log, change):
    """How often SDL reported the focus `change` ("GAINED", "LOST")."""
    return read(demo_log).count(f"SDL_WINDOWEVENT_FOCUS_{change}")


def draws(pid):
    """Whether the demo draws: a demo that draws keeps a core busy."""
    return cores_used(pid, 1.0) > 0.5


def activate_other_window(mutter, others):
    """Starts another X client's window (xev) and asks mutter to activate it;
    the window's id, or None. The client joins `others`."""
    others.append(subprocess.Popen(mutter.as_user + ["xev", "-name", "Other"], env=mutter.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    window = wait_for(lambda: x11_window(mutter, "^Other$"), 5)
    if window:
        mutter.run(["xdotool", "windowactivate", window])
    return window


def check_out_of_sight(mutter, tessik, kind, native):
    """Out of sight the demo leaves the cores alone, back in sight it draws
    again at once, and Esc from the terminal ends it while out of sight.
    mutter headless has no workspaces and no outputs to move to, and no tool
    minimises a Wayland window; but it activates another window when asked:
    an X client's (xev), natively too. Through Xwayland the demo is also
    minimised."""
    log = os.path.join(mutter.workdir, "sight.log")
    demo = Demo(mutter, tessik, native, {"SDL_EVENT_LOGGING": "1"}, log)
    others = []
    try:
        pid = demo.program_pid()
        shown = pid and wait_for(lambda: focus_changes(log, "GAINED"), 15) and draws(pid)
        check(shown, f"{kind}: the demo never drew in an active window")
        if shown:
            gained = focus_changes(log, "GAINED")
            check(activate_other_window(mutter, others), f"{kind}: the other window did not appear")
            check(wait_for(lambda: focus_changes(log, "LOST"), 5), f"{kind}: the demo kept the focus")
            idle_use(pid, f"{kind}: another window active")
            # Once the other window has gone, the demo is active again.
            end_process(others.pop())
            window = None if native else x11_shown_window(mutter, log)
            if window:
                mutter.run(["xdotool", "windowactivate", window])
            check(wait_for(lambda: focus_changes(log, "GAINED") > gained, 5) and draws(pid),
                  f"{kind}: active again, the demo does not draw")
            if window:
                mutter.run(["xdotool", "windowminimize", window])
                check(wait_for(lambda: "SDL_WINDOWEVENT_MINIMIZED" in read(log), 5),
                      f"{kind}: the window was not minimised")
                idle_use(pid, f"{kind}: minimised")
            else:
                activate_other_window(mutter, others)
                time.sleep(0.5)
        # Natively the key is read within a step as anywhere, but the close
        # then waits for mutter to answer SDL's round trip, which it does
        # only after about 1.5 s while an X client is active: the time is
        # printed, not held to a limit.
        demo.press_esc()
        rc, restored, elapsed = demo.finish(5)
    finally:
        for other in others:
            end_process(other)
    check(rc == "0", f"{kind}: Esc out of sight: exit status {rc}, expected 0")
    if not native:
        check(elapsed < 1.0, f"{kind}: Esc out of sight: the demo took {elapsed:.2f} s to end")
    print(f"{kind}: Esc out of sight: status {rc} after {elapsed:.2f} s")


def run_case(tessik, native, python):
    kind = "mutter, Wayland" if native else "mutter, Xwayland"
    with tempfile.TemporaryDirectory() as workdir:
        os.chmod(workdir, 0o755)
        copy = copy_for_user(tessik, workdir)
        mutter = Mutter(workdir)
        keys = None
        try:
            keys = Keys(mutter, python)
            check(keys.ready, f"{kind}: mutter's remote-desktop session did not start")
            log = os.path.join(workdir, "demo.log")
            extra = {"SDL_EVENT_LOGGING": "1"}
            if native:
                extra["WAYLAND_DEBUG"] = "1"
            demo = Demo(mutter, copy, native, extra, log)
            check_shown(mutter, log, kind, native)
            # The virtual keyboard drops the first key it is given.
            check(keys.press(SHIFT) and keys.press(ALT, F4), f"{kind}: Alt+F4 not sent")
            rc, restored, elapsed = demo.finish(5)
            check(rc == "0", f"{kind}: Alt+F4: exit status {rc}, expected 0")
            check(restored, f"{kind}: Alt+F4: terminal settings changed")
            print(f"{kind}: Alt+F4: status {rc} after {elapsed:.2f} s")

            check_out_of_sight(mutter, copy, kind, native)

            # mutter killed under the running demo.
            log = os.path.join(workdir, "second.log")
            demo = Demo(mutter, copy, native, extra, log)
            if native:
                shown = wait_for(lambda: wayland_window_state(log)[2] > 0, 15)
            else:
                shown = wait_for(lambda: x11_shown_window(mutter, log), 15)
            check(shown, f"{kind}: the second demo showed no window")
            time.sleep(0.5)
            mutter.kill()
            rc, restored, elapsed = demo.finish(5)
            check(rc == "1", f"{kind}: mutter killed: exit status {rc}, expected 1")
            check(elapsed < 1.0, f"{kind}: mutter killed: the demo took {elapsed:.2f} s to end")
            check(restored, f"{kind}: mutter killed: terminal settings changed")
            print(f"{kind}: mutter killed: status {rc} after {elapsed:.2f} s")
        finally:
            if keys:
                keys.stop()
            mutter.stop()


def main():
    tessik, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    tools = ("mutter", "dbus-run-session", "xdotool", "xprop", "import")
    tool = missing_tools(*tools, *(("setpriv",) if os.getuid() == 0 else ()))
    if tool:
        print(f"SKIP: {tool} is not installed")
        return SKIP
    python = python_with_dbus()
    if not python:
        print("SKIP: no Python with the dbus module (python3-dbus)")
        return SKIP
    if case not in ("wayland", "xwayland"):
        print(f"unknown case {case}")
        return 2
    run_case(tessik, case == "wayland", python)
    return report(case)


if __name__ == "__main__":
    sys.exit(main())
