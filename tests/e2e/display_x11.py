#!/usr/bin/env python3
"""The demo on a real X server: full screen, Esc from the window and from a
pipe, a window-close request, no display at all, a 16-bit and a wide screen;
under a window manager (openbox) Esc and Alt+F4; under openbox and icewm,
out of sight (another window focused, the window minimised) and back; the
server or the window manager ending the connection; the first frame
exactly as the converter makes it on 16- and 15-bit screens; and a rest that
ends at an event already read off the connection.

Usage: display_x11.py PATH-TO-TESSIK CASE [--close-helper PATH] [--expect-scene]
                      [--first-frame-helper PATH --bench PATH] [--rest-helper PATH]

CASE is one of: screen (640 x 480, 24 bits), depth16 (640 x 480, 16 bits),
wide (1280 x 720), pipe, close, no-display, window-manager, lost-server,
out-of-sight-openbox, out-of-sight-icewm, exact16, exact15, queued-events. Each case starts its own Xvfb on
a display number of its own (-displayfd), so cases run side by side. With
--expect-scene the screenshot must show the scene; without it, only that the
window covers the screen. Exits 77 (skipped) when Xvfb, or the case's window
manager, cannot start.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

from checks import check, end_process, failures, idle_use, report, wait_for
from harness import Xvfb, run

FRAME_WIDTH, FRAME_HEIGHT = 640, 480


def find_window(server, name="^Tessik$"):
    found = run(["xdotool", "search", "--onlyvisible", "--name", name], server.env())
    windows = found.stdout.split()
    return windows[-1].decode() if found.returncode == 0 and windows else None


def start_demo(tessik, server, stdin=subprocess.DEVNULL):
    """Starts the demo and returns it with its window, at least a second after
    the start, or with None when no window appeared. SDL may replace the
    window while it sets up the renderer, so the window counts once the same
    one is seen twice in a row. Now and then (about one start in twenty in
    full suite runs, not seen when a case runs alone) no window shows within
    ten seconds while the demo runs; the state is printed and the demo
    started once more before that counts as a failure."""
    for attempt in (1, 2):
        demo = subprocess.Popen([tessik], env=server.env(), stdin=stdin)
        started = time.monotonic()
        seen = None
        while time.monotonic() - started < 10 and demo.poll() is None:
            time.sleep(0.25)
            found = find_window(server)
            if found and found == seen and time.monotonic() - started >= 1.0:
                return demo, found
            seen = found
        status = demo.poll()
        windows = run(["xdotool", "search", "--name", "Tessik"], server.env()).stdout.split()
        print(f"no lasting Tessik window, start {attempt} (demo status {status}; windows named "
              f"Tessik, shown or not: {[w.decode() for w in windows]})")
        if status is None:
            demo.kill()
        demo.wait()
        if status is not None:
            break
    check(False, f"no lasting Tessik window (demo status {status})")
    return demo, None


def ends_with(demo, status, seconds, what):
    start = time.monotonic()
    try:
        demo.wait(seconds)
    except subprocess.TimeoutExpired:
        demo.kill()
        demo.wait()
        check(False, f"{what}: the demo still ran {seconds} s later")
        return
    check(demo.returncode == status, f"{what}: exit status {demo.returncode}, expected {status}")
    print(f"{what}: ended with status {demo.returncode} after {time.monotonic() - start:.2f} s")


def screenshot(server):
    shot = run(["import", "-window", "root", "-depth", "8", "rgb:-"], server.env())
    check(shot.returncode == 0, f"screenshot failed: {shot.stderr.decode(errors='replace').strip()}")
    return shot.stdout


def window_geometry(server, window):
    info = run(["xwininfo", "-id", window], server.env()).stdout.decode()
    fields = {}
    for line in info.splitlines():
        if ":" in line:
            key, value = line.split(":", 1)
            fields[key.strip()] = value.strip()
    return fields


def frame_and_bars(pixels, width, height):
    """The screenshot's pixels inside the scaled frame, and those of the
    black bars beside it."""
    scale = min(width / FRAME_WIDTH, height / FRAME_HEIGHT)
    left = (width - round(FRAME_WIDTH * scale)) // 2
    top = (height - round(FRAME_HEIGHT * scale)) // 2
    frame, bars = [], []
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            inside = left <= x < width - left and top <= y < height - top
            (frame if inside else bars).append(row[x * 3:x * 3 + 3])
    return frame, bars


def check_screen(server, window, expect_scene):
    """The window covers the screen; with expect_scene, the frame shows the
    scene, scaled up to the screen's height or width and centred between
    black bars. A slow build (the sanitized one) may take a few seconds to
    show its first frame, so the screenshot is retaken until it does."""
    width, height = server.width, server.height
    pixels = screenshot(server)
    check(len(pixels) == width * height * 3,
          f"screenshot holds {len(pixels)} bytes, not {width}x{height} pixels")
    geometry = window_geometry(server, window)
    placed = (geometry.get("Absolute upper-left X"), geometry.get("Absolute upper-left Y"),
              geometry.get("Width"), geometry.get("Height"), geometry.get("Map State"))
    check(placed == ("0", "0", str(width), str(height), "IsViewable"),
          f"the window is not the whole screen: x, y, width, height, state = {placed}")
    if not expect_scene or len(pixels) != width * height * 3:
        return
    deadline = time.monotonic() + 15
    while True:
        frame, bars = frame_and_bars(pixels, width, height)
        lit = sum(1 for pixel in frame if pixel != b"\0\0\0")
        colours = len(set(frame))
        if (lit * 5 > len(frame) and colours > 1000) or time.monotonic() > deadline:
            break
        time.sleep(0.5)
        pixels = screenshot(server)
    print(f"screenshot: {lit} of {len(frame)} frame pixels not black, {colours} colours")
    check(lit * 5 > len(frame), f"only {lit} pixels are not black")
    check(colours > 1000, f"only {colours} distinct colours")
    check(all(pixel == b"\0\0\0" for pixel in bars), "the bars beside the frame are not black")


def case_screen(tessik, expect_scene, depth, *size):
    with Xvfb(depth, *size) as server:
        demo, window = start_demo(tessik, server)
        if window is None:
            return
        check(demo.poll() is None, f"the demo ended by itself with status {demo.returncode}")
        check_screen(server, window, expect_scene)
        run(["xdotool", "key", "Escape"], server.env())
        ends_with(demo, 0, 2, "Esc in the window")


def case_pipe(tessik):
    with Xvfb(24) as server:
        demo, window = start_demo(tessik, server, stdin=subprocess.PIPE)
        if window is None:
            return
        demo.stdin.write(b"\x1b")
        demo.stdin.flush()
        ends_with(demo, 0, 2, "Esc through a pipe")
        demo.stdin.close()


def case_close(tessik, helper):
    with Xvfb(24) as server:
        demo, window = start_demo(tessik, server)
        if window is None:
            return
        sent = run([helper, window], server.env())
        check(sent.returncode == 0, f"close request not sent: {sent.stderr.decode(errors='replace')}")
        ends_with(demo, 0, 2, "window-close request")


def map_state(server, window):
    return window_geometry(server, window).get("Map State")


def case_window_manager(tessik, expect_scene):
    with Xvfb(24, manager="openbox") as server:
        demo, window = start_demo(tessik, server)
        if window is None:
            return
        check_screen(server, window, expect_scene)
        run(["xdotool", "key", "Escape"], server.env())
        ends_with(demo, 0, 2, "Esc under openbox")

        demo, window = start_demo(tessik, server)
        if window is None:
            return
        run(["xdotool", "key", "alt+F4"], server.env())
        ends_with(demo, 0, 2, "Alt+F4 under openbox")


def moving_mouse(server, x, y):
    """A pointer that wanders over the screen near (x, y) for five seconds,
    fifty moves a second, as a user's hand passing over a window."""
    moves = []
    for i in range(250):
        moves += ["mousemove", str(x + (i * 7) % 100), str(y + (i * 3) % 60), "sleep", "0.02"]
    return subprocess.Popen(["xdotool"] + moves, env=server.env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def shows_new_frames(server, what):
    first = screenshot(server)
    check(wait_for(lambda: screenshot(server) != first, 5), f"{what}: the demo shows no new frames")


def minimise(server, window, what):
    run(["xdotool", "windowminimize", window], server.env())
    check(wait_for(lambda: map_state(server, window) == "IsUnMapped", 5), f"{what}: the window was not minimised")


def case_out_of_sight(tessik, manager):
    """Out of sight the demo draws nothing and leaves the cores alone: with
    another window focused, also when the window manager then exposes it
    (icewm raises its taskbar over it) and while the mouse passes over it,
    and minimised. Focused again, or restored, it draws again at once, and
    Esc from a pipe ends it while it is minimised."""
    with Xvfb(24, manager=manager) as server:
        read_end, write_end = os.pipe()
        demo, window = start_demo(tessik, server, stdin=read_end)
        os.close(read_end)
        if window is None:
            os.close(write_end)
            return
        other = subprocess.Popen(["xev", "-name", "Other"], env=server.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            other_window = wait_for(lambda: find_window(server, "^Other$"), 5)
            check(other_window is not None, "the other window did not appear")
            if other_window is None:
                return
            run(["xdotool", "windowfocus", "--sync", other_window], server.env())
            idle_use(demo.pid, f"{manager}: another window focused")
            mouse = moving_mouse(server, server.width // 2, server.height // 2)
            idle_use(demo.pid, f"{manager}: another window focused, the mouse over the demo")
            end_process(mouse)
            run(["xdotool", "windowactivate", "--sync", window], server.env())
            shows_new_frames(server, f"{manager}: focused again")
        finally:
            end_process(other)

        minimise(server, window, manager)
        idle_use(demo.pid, f"{manager}: minimised")
        run(["xdotool", "windowactivate", window], server.env())
        check(wait_for(lambda: map_state(server, window) == "IsViewable", 5),
              f"{manager}: the window was not restored")
        shows_new_frames(server, f"{manager}: restored")
        check_screen(server, window, True)

        minimise(server, window, manager)
        time.sleep(0.5)
        os.write(write_end, b"\x1b")
        ends_with(demo, 0, 1.0, f"{manager}: Esc through a pipe while minimised")
        os.close(write_end)


def case_lost_server(tessik):
    # The window manager kills the demo's connection (its close of last resort).
    with Xvfb(24, manager="openbox") as server:
        demo, window = start_demo(tessik, server)
        if window is None:
            return
        run(["xdotool", "windowkill", window], server.env())
        ends_with(demo, 1, 1.0, "connection killed")
    # The server ends under the running demo.
    server = Xvfb(24, manager="openbox")
    demo, window = start_demo(tessik, server)
    server.stop()
    if window is not None:
        ends_with(demo, 1, 1.0, "server gone")


def read_ppm(path):
    data = open(path, "rb").read()
    magic, width, height, maximum, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and maximum == b"255"
    return int(width), int(height), pixels


def case_exact(helper, bench, depth):
    """The screen, read back in its own bit depth, holds exactly the first
    frame as the converter for that depth makes it: the back buffer is in
    the screen's format, so nothing but our converter touches the pixels."""
    green_bits = 6 if depth == 16 else 5
    expected_format = "SDL_PIXELFORMAT_RGB565" if depth == 16 else "SDL_PIXELFORMAT_RGB555"
    with tempfile.TemporaryDirectory() as workdir, Xvfb(depth) as server:
        shot = os.path.join(workdir, "first.ppm")
        made = run([bench, "--shot", "0", shot], server.env(), timeout=60)
        check(made.returncode == 0, f"tessik-bench --shot failed: {made.stderr!r}")
        shower = subprocess.Popen([helper], env=server.env(), stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        ready = select.select([shower.stdout], [], [], 30)[0]
        line = shower.stdout.readline().decode().split() if ready else []
        check(line[:1] == ["shown"], f"the first frame was not shown: {line}")
        check(line[1:] == [expected_format], f"back buffer {line[1:]}, expected {expected_format}")
        pixels = screenshot(server)
        shower.stdin.close()
        shower.wait(10)
        if made.returncode != 0 or len(pixels) != FRAME_WIDTH * FRAME_HEIGHT * 3:
            return
        width, height, frame = read_ppm(shot)
        check((width, height) == (FRAME_WIDTH, FRAME_HEIGHT), f"the shot is {width}x{height}")
        bits = (5, green_bits, 5)
        wrong = 0
        for i in range(0, len(frame), 3):
            for c in range(3):
                # The converter keeps a channel's top bits; the screenshot
                # widens the screen's bits back to 8, which rounding undoes.
                top = (1 << bits[c]) - 1
                wrong += frame[i + c] >> (8 - bits[c]) != round(pixels[i + c] * top / 255)
        print(f"{depth} bits: {wrong} channel values differ from the converted first frame")
        check(wrong == 0, f"{wrong} channel values on the screen differ from the converted first frame")


def case_queued_events(helper):
    """An event read off the connection but not yet handled (the client
    libraries read whatever is there when they write or wait for a reply)
    ends a rest at once: a minimised window must not miss its restore."""
    with Xvfb(24) as server:
        result = run([helper], server.env(), timeout=20)
        print(result.stdout.decode(errors="replace").strip())
        check(result.returncode == 0,
              f"the rest did not end at the queued event: {result.stderr.decode(errors='replace')}")


def case_no_display(tessik):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    start = time.monotonic()
    result = subprocess.run([tessik], env=env, stdin=subprocess.DEVNULL, timeout=10)
    elapsed = time.monotonic() - start
    check(result.returncode == 255, f"no display: exit status {result.returncode}, expected 255")
    check(elapsed < 1.0, f"no display: took {elapsed:.2f} s to end")
    print(f"no display: ended with status {result.returncode} after {elapsed:.2f} s")


def main():
    args = sys.argv[1:]
    expect_scene = "--expect-scene" in args
    def option(name):
        return os.path.abspath(args[args.index(name) + 1]) if name in args else None
    helper = option("--close-helper")
    first_frame_helper, bench = option("--first-frame-helper"), option("--bench")
    rest_helper = option("--rest-helper")
    tessik, case = os.path.abspath(args[0]), args[1]

    if case == "no-display":
        case_no_display(tessik)
    else:
        for tool in ("xdotool", "import", "xwininfo", "xev"):
            if not shutil.which(tool):
                failures.append(f"{tool} is not installed")
        if failures:
            print("FAIL:", "; ".join(failures))
            return 1
        if case == "screen":
            case_screen(tessik, expect_scene, 24)
        elif case == "depth16":
            case_screen(tessik, expect_scene, 16)
        elif case == "wide":
            case_screen(tessik, expect_scene, 24, 1280, 720)
        elif case == "pipe":
            case_pipe(tessik)
        elif case == "close":
            case_close(tessik, helper)
        elif case == "window-manager":
            case_window_manager(tessik, expect_scene)
        elif case == "lost-server":
            case_lost_server(tessik)
        elif case in ("out-of-sight-openbox", "out-of-sight-icewm"):
            case_out_of_sight(tessik, case.rsplit("-", 1)[1])
        elif case in ("exact16", "exact15"):
            case_exact(first_frame_helper, bench, int(case[-2:]))
        elif case == "queued-events":
            case_queued_events(rest_helper)
        else:
            print(f"unknown case {case}")
            return 2
    return report(case)


if __name__ == "__main__":
    sys.exit(main())
