#!/usr/bin/python3
"""Times the office suite's full recalculation of a workbook, one thread.

Usage: calc_recalc.py [--runs=N] WORKBOOK.xlsx [CELL ...]
Starts the suite headless with a private profile, turns threaded group calculation off, opens the
workbook, runs calculateAll() N times (five by default) and prints the best time as "ms=<milliseconds>", then
"cell <name>=<value>" for each cell asked for, so that the caller can check the results. Prints
"unavailable: <reason>" and exits 3 when the suite or its Python bridge is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time


def main():
    args = sys.argv[1:]
    runs = 5
    if args and args[0].startswith("--runs="):
        runs = max(1, int(args[0][len("--runs="):]))
        args = args[1:]
    if not args:
        print("usage: calc_recalc.py [--runs=N] WORKBOOK.xlsx [CELL ...]")
        return 2
    try:
        import uno
        from com.sun.star.beans import PropertyValue
    except ImportError:
        print("unavailable: the python3-uno bridge is not installed")
        return 3
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office:
        print("unavailable: the office suite (libreoffice-calc-nogui) is not installed")
        return 3

    profile = tempfile.mkdtemp(prefix="zx6-bench-office-")
    pipe = "zx6bench%d" % os.getpid()
    proc = subprocess.Popen(
        [office, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
         "-env:UserInstallation=file://" + profile,
         "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        ctx = None
        for _ in range(300):
            try:
                ctx = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                if proc.poll() is not None:
                    break
                time.sleep(0.1)
        if ctx is None:
            print("unavailable: the office suite did not start")
            return 3
        smgr = ctx.ServiceManager

        def prop(name, value):
            p = PropertyValue()
            p.Name = name
            p.Value = value
            return p

        # One thread, as the other engines run: no threaded group calculation, no OpenCL.
        provider = smgr.createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", ctx)
        for path, name in (("/org.openoffice.Office.Calc/Formula/Calculation",
                            "UseThreadedCalculationForFormulaGroups"),
                           ("/org.openoffice.Office.Common/Misc", "UseOpenCL")):
            access = provider.createInstanceWithArguments(
                "com.sun.star.configuration.ConfigurationUpdateAccess", (prop("nodepath", path),))
            access.setPropertyValue(name, False)
            access.commitChanges()

        desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        url = uno.systemPathToFileUrl(os.path.abspath(args[0]))
        doc = desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))
        best = None
        for _ in range(runs):
            t0 = time.perf_counter()
            doc.calculateAll()
            t = time.perf_counter() - t0
            best = t if best is None else min(best, t)
        print("ms=%.3f" % (best * 1000))
        sheet = doc.Sheets.getByIndex(0)
        for name in args[1:]:
            print("cell %s=%.17g" % (name, sheet.getCellRangeByName(name).getValue()))
        doc.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass
        return 0
    finally:
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
