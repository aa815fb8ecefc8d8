#!/usr/bin/env python3
"""Tessik installed as a user installs it. First cmake --install into an
empty DESTDIR: exactly the expected files, and the desktop entry, the
metainfo, the icons and the man pages as their validators see them. Then, as
root, the Debian package: built by CPack, checked by lintian, installed with
dpkg, the installed demo and frame tool run, the package removed, and
nothing of it left behind.

Usage: install_package.py --build DIR --work DIR --version VERSION --app-id ID
                          --cmake PATH --cpack PATH

Exits 77 (skipped) after the DESTDIR checks when not root, or when a tessik
package is already installed (the test would replace it). Whatever fails,
the package it installed is removed again.
"""
import argparse
import gzip
import os
import shutil
import subprocess
import sys
import time

from checks import check, failures, report

SKIP = 77
# Every step together stays under the test's time limit (tests/CMakeLists.txt)
# with room to remove the package after a step that ran out of time.
BUDGET_SECONDS = 200
ICON_SIZES = (48, 64, 128, 256)
deadline = time.monotonic() + BUDGET_SECONDS


def run(command, env=None, stdin_bytes=b"", limit=120, errors_apart=False):
    """Runs a command within the budget: its status and its output, or its
    standard output and standard error apart."""
    left = max(1.0, min(limit, deadline - time.monotonic()))
    try:
        result = subprocess.run(command, env=env, input=stdin_bytes, capture_output=True, timeout=left)
    except subprocess.TimeoutExpired:
        check(False, f"{' '.join(command)} ran out of time ({left:.0f} s)")
        return (None, "", "") if errors_apart else (None, "")
    out, err = result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")
    return (result.returncode, out, err) if errors_apart else (result.returncode, out + err)


def installed_files(prefix, app_id):
    """The files an installation under prefix holds, and nothing else."""
    share = f"{prefix}/share"
    return sorted([f"{prefix}/bin/tessik", f"{prefix}/bin/tessik-bench",
                   f"{share}/applications/{app_id}.desktop",
                   f"{share}/metainfo/{app_id}.metainfo.xml",
                   f"{share}/man/man6/tessik.6.gz", f"{share}/man/man1/tessik-bench.1.gz"]
                  + [f"{share}/icons/hicolor/{n}x{n}/apps/tessik.png" for n in ICON_SIZES])


def files_under(root):
    return sorted("/" + os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names)


def check_desktop_files(root, prefix, app_id, version, work):
    """The validators' verdicts on what an installation under root/prefix
    holds; work is a scratch folder."""
    share = f"{root}{prefix}/share"
    entry = f"{share}/applications/{app_id}.desktop"
    status, output = run(["desktop-file-validate", entry])
    check(status == 0 and "error" not in output, f"desktop-file-validate: {output}")
    with open(entry) as f:
        keys = dict(line.strip().split("=", 1) for line in f if "=" in line)
    check((keys.get("Name"), keys.get("Exec"), keys.get("Icon")) == ("Tessik", "tessik", "tessik"),
          f"the desktop entry names {keys.get('Name')}, runs {keys.get('Exec')}, shows {keys.get('Icon')}")

    status, output = run(["appstreamcli", "validate", "--no-net", f"{share}/metainfo/{app_id}.metainfo.xml"])
    check(status == 0, f"appstreamcli validate: {output}")
    print(f"appstreamcli validate: {output.strip().splitlines()[-1] if output.strip() else status}")

    # Each icon is the middle square of the first frame, scaled down as
    # ImageMagick scales it, to within rounding.
    frame = os.path.join(work, "first_frame.png")
    run([f"{root}{prefix}/bin/tessik-bench", "--shot", "0", frame])
    for n in ICON_SIZES:
        expected = os.path.join(work, f"icon_{n}.png")
        run(["convert", frame, "-gravity", "center", "-crop", "480x480+0+0", "+repage", "-scale", f"{n}x{n}",
             expected])
        status, output = run(["compare", "-metric", "AE", "-fuzz", "1%",
                              f"{share}/icons/hicolor/{n}x{n}/apps/tessik.png", expected, "null:"])
        check(status == 0 and output.strip() == "0", f"the {n}x{n} icon is not the first frame's middle: {output}")

    # As lintian reads a man page: man's own warnings, then groff's.
    man_env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    for page in (f"{share}/man/man6/tessik.6.gz", f"{share}/man/man1/tessik-bench.1.gz"):
        name = os.path.basename(page)
        status, out, err = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page], man_env,
                               errors_apart=True)
        check(status == 0 and out and not err, f"man -l {name}: status {status}\n{err}")
        with gzip.open(page) as f:
            source = f.read()
        status, output = run(["groff", "-ww", "-z", "-man"], stdin_bytes=source)
        check(status == 0 and output == "", f"groff -ww -z {name}: {output}")
        check(f'"Tessik {version}"'.encode() in source, f"{name} does not name version {version}")

    status, output = run([f"{root}{prefix}/bin/tessik-bench", "--version"])
    check(status == 0 and output == f"tessik-bench {version}\n", f"tessik-bench --version printed {output!r}")


def check_destdir_install(args):
    # cmake --install records what it installed in the build's manifest, from
    # which a user removes an installation: keep the user's record.
    root = os.path.join(args.work, "destdir")
    manifest = os.path.join(args.build, "install_manifest.txt")
    record = open(manifest, "rb").read() if os.path.exists(manifest) else None
    try:
        status, output = run([args.cmake, "--install", args.build, "--prefix", "/usr/local"],
                             env=dict(os.environ, DESTDIR=root))
    finally:
        if record is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            with open(manifest, "wb") as f:
                f.write(record)
    check(status == 0, f"cmake --install: {output}")
    expected = installed_files("/usr/local", args.app_id)
    found = files_under(root)
    check(found == expected, "the installation holds\n  " + "\n  ".join(found))
    if found == expected:
        check_desktop_files(root, "/usr/local", args.app_id, args.version, args.work)


def package_state():
    """dpkg's status of the tessik package, "not-installed" when it has none."""
    status, output = run(["dpkg-query", "-W", "-f=${Status}", "tessik"])
    return output if status == 0 and not output.endswith("not-installed") else "not-installed"


def check_package(args):
    work = os.path.join(args.work, "package")
    status, output = run([args.cpack, "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"),
                          "-B", work])
    check(status == 0, f"cpack: {output}")
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
    deb = os.path.join(work, f"tessik_{args.version}_{arch}.deb")
    if not os.path.exists(deb):
        check(False, f"cpack made no {os.path.basename(deb)}")
        return

    status, output = run(["lintian", "--fail-on", "error", deb], limit=150)
    check(status == 0, f"lintian: status {status}\n{output}")
    print("lintian:", output.strip() or "nothing to report")

    status, output = run(["dpkg", "-i", deb])
    if status != 0 and "dependency problems" in output:
        status, output = run(["apt-get", "install", "-f", "-y", "-qq", "--no-install-recommends"],
                             env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), limit=150)
    check(status == 0 and package_state() == "install ok installed", f"installing the package: {output}")
    status, output = run(["dpkg-query", "-L", "tessik"])
    listed = sorted(output.split()) if status == 0 else []
    files = [path for path in listed if not os.path.isdir(path)]
    expected = installed_files("/usr", args.app_id) + ["/usr/share/doc/tessik/changelog.gz",
                                                       "/usr/share/doc/tessik/copyright"]
    check(files == sorted(expected), "the package holds\n  " + "\n  ".join(files))
    status, output = run(["man", "-w", "6", "tessik"])
    check(output.strip() == "/usr/share/man/man6/tessik.6.gz", f"man -w 6 tessik found {output.strip()!r}")

    # The installed programs, by their full names: no search of PATH.
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    status, output = run(["/usr/bin/tessik"], dict(env, SDL_VIDEODRIVER="dummy"), b"\x1b", limit=60)
    check(status == 0, f"the installed tessik with Esc on its input: status {status}\n{output}")
    status, installed = run(["/usr/bin/tessik-bench", "--stats", "0"])
    status_built, built = run([os.path.join(args.build, "tessik-bench"), "--stats", "0"])
    check(status == 0 and installed == built, f"the installed tessik-bench --stats 0 printed\n{installed}")

    status, output = run(["dpkg", "-r", "tessik"])
    check(status == 0, f"dpkg -r tessik: {output}")
    left = [path for path in files + ["/usr/share/doc/tessik"] if os.path.lexists(path)]
    check(not left, "left after dpkg -r: " + " ".join(left))
    check(package_state() == "not-installed", f"after dpkg -r the package is {package_state()!r}")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--build", "--work", "--version", "--app-id", "--cmake", "--cpack"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)

    check_destdir_install(args)
    if failures:
        return report("installation")
    if os.geteuid() != 0:
        print("SKIP: installing the Debian package needs root; the installation into DESTDIR passed")
        return SKIP
    if package_state() != "not-installed":
        print(f"SKIP: a tessik package is already installed ({package_state()}); the test would replace it")
        return SKIP
    try:
        check_package(args)
    finally:
        if package_state() != "not-installed":
            print("removing the package the test installed")
            subprocess.run(["dpkg", "--purge", "tessik"], timeout=60)
    return report("installation and package")


if __name__ == "__main__":
    sys.exit(main())
