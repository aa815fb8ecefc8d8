"""What the end-to-end scripts of the desktops share: the servers they start
(Xvfb with a window manager, sway and mutter headless), each ready once it
serves clients, the demo run on a terminal of its own, and the end of
everything they started.

A server runs until stop(); every script stops what it started, also when a
check fails on the way."""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time

from checks import children, end_process, read_terminal, wait_for

SKIP = 77


def skip(message):
    """Ends the script as skipped: what the case needs is not there."""
    print("SKIP:", message)
    sys.exit(SKIP)


def missing_tools(*tools):
    """The first of the tools that is not installed, or None."""
    return next((tool for tool in tools if not shutil.which(tool)), None)


def run(args, env, timeout=10):
    return subprocess.run(args, env=env, capture_output=True, timeout=timeout)


class Xvfb:
    """An Xvfb server of one screen, started on a free display number, with
    a window manager (openbox, icewm) when one is named."""

    def __init__(self, depth, width=640, height=480, manager=None):
        self.width, self.height = width, height
        self.manager = None
        if not shutil.which("Xvfb"):
            skip("Xvfb is not installed")
        self.log = tempfile.TemporaryFile()
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=self.log)
        os.close(write_end)
        # Xvfb writes its display number and a newline once it accepts clients.
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                break
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.stop()
            self.log.seek(0)
            error = self.log.read().decode(errors="replace").strip().splitlines()
            skip("Xvfb cannot start" + (f": {error[-1]}" if error else ""))
        self.display = ":" + number.decode().strip()
        if manager:
            self.start_manager(manager)

    def start_manager(self, name):
        """A window manager, ready once it answers as one."""
        tool = missing_tools(name, "wmctrl")
        if tool:
            self.stop()
            skip(f"{tool} is not installed")
        self.manager = subprocess.Popen([name], env=self.env(), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while run(["wmctrl", "-m"], self.env()).returncode != 0:
            if time.monotonic() > deadline or self.manager.poll() is not None:
                self.stop()
                skip(f"{name} did not start")
            time.sleep(0.05)

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY")}
        env["DISPLAY"] = self.display
        # The system's GL driver, unloaded when SDL quits, leaves memory that
        # only it referred to, which a leak checker reports. The demo's own
        # allocations are leak-checked by the unit tests.
        env["LSAN_OPTIONS"] = "detect_leaks=0"
        return env

    def stop(self):
        if self.manager:
            end_process(self.manager)
        end_process(self.process)
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def unprivileged_runtime(workdir):
    """A runtime folder in workdir for a compositor and its clients, and the
    command prefix that runs them: as root, as the user nobody (compositors
    refuse to run as root), who then owns workdir and the folder."""
    runtime = os.path.join(workdir, "runtime")
    os.mkdir(runtime, 0o700)
    if os.getuid() != 0:
        return runtime, []
    for path in (workdir, runtime):
        os.chown(path, 65534, 65534)
    os.chmod(workdir, 0o755)
    return runtime, ["setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups"]


def prepare_x11_socket_folder():
    """As root, makes /tmp/.X11-unix what X servers expect before a
    compositor run by another user starts Xwayland: root's, and writable by
    all with the sticky bit. Else the first such compositor makes it its
    user's own, and the next one, or mutter in any case, refuses it."""
    if os.getuid() != 0:
        return
    os.makedirs("/tmp/.X11-unix", exist_ok=True)
    os.chown("/tmp/.X11-unix", 0, 0)
    os.chmod("/tmp/.X11-unix", 0o1777)


class Compositor:
    """A headless Wayland compositor with Xwayland, run by an unprivileged
    user in a folder of its own. It runs a command of ours once it serves
    clients: the command prints the environment its clients need into a
    file, which tells that the compositor is ready.

    A subclass names the compositor (NAME) and gives its command line
    (command(), with the ready command), its environment (extra_env()) and
    the variables its clients need (READY_VARIABLES, printed in that order)."""

    NAME = None
    READY_VARIABLES = ("WAYLAND_DISPLAY", "DISPLAY")

    def __init__(self, workdir):
        self.workdir = workdir
        self.runtime, self.as_user = unprivileged_runtime(workdir)
        prepare_x11_socket_folder()
        ready = os.path.join(self.runtime, "ready")
        announce = (f"printenv {' '.join(self.READY_VARIABLES)} > {ready}.part"
                    f" && mv {ready}.part {ready}")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime}
        env.update(self.extra_env())
        self.log = open(os.path.join(workdir, f"{self.NAME}.log"), "w")
        self.process = subprocess.Popen(self.as_user + self.command(announce), env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        if not wait_for(lambda: os.path.exists(ready) or self.process.poll() is not None, 20) \
                or not os.path.exists(ready):
            self.stop()
            raise RuntimeError(f"{self.NAME} did not start: " + open(self.log.name).read()[-500:])
        values = open(ready).read().split()
        self.env = dict(env, LSAN_OPTIONS="detect_leaks=0", **dict(zip(self.READY_VARIABLES, values)))

    def command(self, announce):
        raise NotImplementedError

    def extra_env(self):
        return {}

    def run(self, args, timeout=10):
        """Runs a client of the compositor, as its user."""
        return subprocess.run(self.as_user + args, env=self.env, capture_output=True, timeout=timeout)

    def stop(self):
        end_process(self.process)
        self.log.close()


class Demo:
    """The demo on a pseudo-terminal of its own, as a client of a server; a
    shell records its exit status and the terminal's settings before and
    after it. Natively on Wayland, or through X (Xwayland, Xvfb)."""

    def __init__(self, server, tessik, native, extra_env=None, log=None):
        env = dict(server.env, **(extra_env or {}))
        if native:
            env["SDL_VIDEODRIVER"] = "wayland"
            env.pop("DISPLAY", None)
        else:
            env.pop("WAYLAND_DISPLAY", None)
        self.output = b""
        self.workdir = server.workdir
        for name in ("before", "after"):
            if os.path.exists(os.path.join(self.workdir, name)):
                os.remove(os.path.join(self.workdir, name))
        # With a log, the demo's standard error goes there, not to the terminal.
        script = ('cd "$1"; stty -g > before; if [ -n "$2" ]; then "$0" 2>"$2"; else "$0"; fi; '
                  'echo "rc=$?"; stty -g > after')
        as_user = getattr(server, "as_user", [])
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(as_user[0] if as_user else "sh",
                       as_user + ["sh", "-c", script, tessik, self.workdir, log or ""], env)

    def program_pid(self):
        """The demo's own process, the shell's child."""
        found = wait_for(lambda: [pid for pid, name in children(self.pid) if name == "tessik"], 5)
        return found[0] if found else None

    def press_esc(self):
        os.write(self.fd, b"\x1b")

    def finish(self, seconds):
        """The exit status, whether the terminal got its settings back, and
        the time the demo took to end; None as status when the demo still
        ran `seconds` later (it is killed then)."""
        start = time.monotonic()
        self.output += read_terminal(self.fd, seconds, b"rc=")
        elapsed = time.monotonic() - start
        text = self.output.decode(errors="replace")
        if "rc=" not in text:
            os.kill(self.pid, 9)
            subprocess.run(["pkill", "-9", "-s", str(self.pid)])
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        rc = text.split("rc=")[1].split()[0] if "rc=" in text else None
        settings = [open(os.path.join(self.workdir, n)).read()
                    if os.path.exists(os.path.join(self.workdir, n)) else None
                    for n in ("before", "after")]
        return rc, settings[0] is not None and settings[0] == settings[1], elapsed


def copy_for_user(tessik, workdir):
    """A copy of the demo in workdir that the compositor's user may run."""
    copy = os.path.join(workdir, "tessik")
    shutil.copy(tessik, copy)
    os.chmod(copy, 0o755)
    return copy
