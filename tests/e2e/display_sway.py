#!/usr/bin/env python3
"""The demo under sway, headless, natively on Wayland and through Xwayland:
a screenshot shows the frame, the compositor's close ends the demo with 0,
Esc from the terminal ends it with 0, out of sight (on another workspace, or
with the focus on another output) it leaves the cores alone, back in sight
it draws again and Esc still ends it while out of sight, and the compositor going away ends it with 1 within a
second, the terminal's settings restored.

Usage: display_sway.py PATH-TO-TESSIK wayland|xwayland

sway refuses to run as root: as root, sway and the demo run as the user
nobody, with a runtime directory of their own, and the demo from a copy
that nobody may read. Exits 77 (skipped) when sway, grim or swaymsg are
missing.
"""
import json
import os
import sys
import tempfile

from checks import check, idle_use, report, wait_for
from harness import SKIP, Compositor, Demo, copy_for_user, missing_tools


class Sway(Compositor):
    """A headless sway with one 640 x 480 output."""

    NAME = "sway"
    READY_VARIABLES = ("WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK")

    def command(self, announce):
        config = os.path.join(self.workdir, "config")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution 640x480\n"
                    "xwayland enable\n"
                    f"exec {announce}\n")
        os.chmod(config, 0o644)
        return ["sway", "-c", config]

    def extra_env(self):
        return {"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}

    def demo_window(self):
        """The demo's window in sway's tree, once it is mapped."""
        tree = self.run(["swaymsg", "-t", "get_tree"])
        if tree.returncode != 0:
            return None
        nodes = [json.loads(tree.stdout)]
        while nodes:
            node = nodes.pop()
            if node.get("name") == "Tessik" and node.get("visible"):
                return node
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return None


def screenshot(sway):
    """The first output's picture as a binary PPM, or None."""
    shot = sway.run(["grim", "-t", "ppm", "-o", "HEADLESS-1", "-"])
    return shot.stdout if shot.returncode == 0 else None


def screenshot_shows_frame(sway):
    shot = screenshot(sway)
    if shot is None:
        return None
    header, pixels = shot[:15], shot[15:]
    if header != b"P6\n640 480\n255\n" or len(pixels) != 640 * 480 * 3:
        return None
    lit = sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] != b"\0\0\0")
    colours = len({pixels[i:i + 3] for i in range(0, len(pixels), 3)})
    return (lit, colours) if lit * 5 > 640 * 480 and colours > 1000 else None


# Ways out of sight and back: what they are, the sway commands that take the
# demo out of sight, and the one that brings it back. The second output is
# made only for its move, so that the demo's window goes to the first.
ANOTHER_WORKSPACE = ("on another workspace", [["workspace", "hidden"]], ["workspace", "1"])
FOCUS_ON_ANOTHER_OUTPUT = ("the focus on another output",
                           [["create_output"], ["focus", "output", "HEADLESS-2"]],
                           ["focus", "output", "HEADLESS-1"])


def check_out_of_sight(sway, tessik, kind, native, moves, extra_env=None):
    """Out of sight, the demo leaves the cores alone; back in sight, it draws
    again at once; Esc from the terminal ends it while out of sight."""
    demo = Demo(sway, tessik, native, extra_env)
    pid = demo.program_pid()
    if pid and wait_for(sway.demo_window, 20) and wait_for(lambda: screenshot_shows_frame(sway), 15):
        for what, away, back in moves:
            for command in away:
                moved = sway.run(["swaymsg"] + command)
                check(moved.returncode == 0, f"{kind}: swaymsg {command} failed: {moved.stdout!r}")
            idle_use(pid, f"{kind}: {what}")
            sway.run(["swaymsg"] + back)
            first = screenshot(sway)
            check(wait_for(lambda: screenshot(sway) != first, 5),
                  f"{kind}: back from {what}, the demo shows no new frames")
        what, away, back = moves[0]
        for command in away:
            sway.run(["swaymsg"] + command)
    else:
        check(False, f"{kind}: the demo showed no frame to take out of sight")
    demo.press_esc()
    rc, restored, elapsed = demo.finish(5)
    sway.run(["swaymsg"] + moves[0][2])
    check(rc == "0", f"{kind}: Esc out of sight: exit status {rc}, expected 0")
    check(elapsed < 1.0, f"{kind}: Esc out of sight: the demo took {elapsed:.2f} s to end")
    print(f"{kind}: Esc out of sight: status {rc} after {elapsed:.2f} s")


def run_case(tessik, native):
    kind = "sway, Wayland" if native else "sway, Xwayland"
    with tempfile.TemporaryDirectory() as workdir:
        os.chmod(workdir, 0o755)
        copy = copy_for_user(tessik, workdir)
        sway = Sway(workdir)
        try:
            # Shown, and closed by the compositor.
            demo = Demo(sway, copy, native)
            window = wait_for(sway.demo_window, 20)
            check(window is not None, f"{kind}: the demo's window was never mapped")
            if window:
                shown = wait_for(lambda: screenshot_shows_frame(sway), 15)
                check(shown is not None, f"{kind}: the screenshot shows no frame")
                print(f"{kind}: screenshot with {shown} lit pixels and colours")
                closed = sway.run(["swaymsg", '[title="^Tessik$"] kill'])
                check(closed.returncode == 0, f"{kind}: swaymsg kill failed: {closed.stdout!r}")
            rc, restored, elapsed = demo.finish(5)
            check(rc == "0", f"{kind}: closed by the compositor: exit status {rc}, expected 0")
            check(restored, f"{kind}: closed by the compositor: terminal settings changed")

            # Esc from the terminal.
            demo = Demo(sway, copy, native)
            if wait_for(sway.demo_window, 20):
                demo.press_esc()
            rc, restored, elapsed = demo.finish(5)
            check(rc == "0", f"{kind}: Esc from the terminal: exit status {rc}, expected 0")
            check(restored, f"{kind}: Esc from the terminal: terminal settings changed")

            check_out_of_sight(sway, copy, kind, native, [ANOTHER_WORKSPACE, FOCUS_ON_ANOTHER_OUTPUT])
            if native:
                # SDL without libdecor reads no activated state: frame
                # callbacks alone tell that nobody sees the window.
                check_out_of_sight(sway, copy, kind + " without libdecor", native, [ANOTHER_WORKSPACE],
                                   {"SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR": "0"})

            # The compositor goes away under the running demo.
            demo = Demo(sway, copy, native)
            if wait_for(sway.demo_window, 20):
                sway.stop()
            rc, restored, elapsed = demo.finish(5)
            check(rc == "1", f"{kind}: compositor gone: exit status {rc}, expected 1")
            check(elapsed < 1.0, f"{kind}: compositor gone: the demo took {elapsed:.2f} s to end")
            check(restored, f"{kind}: compositor gone: terminal settings changed")
            print(f"{kind}: compositor gone: status {rc} after {elapsed:.2f} s")
        finally:
            sway.stop()


def main():
    tessik, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    tool = missing_tools("sway", "swaymsg", "grim", *(("setpriv",) if os.getuid() == 0 else ()))
    if tool:
        print(f"SKIP: {tool} is not installed")
        return SKIP
    if case not in ("wayland", "xwayland"):
        print(f"unknown case {case}")
        return 2
    run_case(tessik, case == "wayland")
    return report(case)


if __name__ == "__main__":
    sys.exit(main())
