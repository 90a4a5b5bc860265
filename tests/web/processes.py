"""CPU of Chromium's renderer processes, from /proc."""
import os


def _stat(pid):
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    # The command name may hold blanks and parentheses: the fields follow the last ")".
    return text[text.rindex(")") + 2:].split()


def _descendants(root):
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                children.setdefault(int(_stat(name)[1]), []).append(int(name))
            except (OSError, IndexError):
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        for child in children.get(pid, []):
            found.append(child)
            todo.append(child)
    return found


def renderer_cpu(browser_pid):
    """(pid, share of one core, seconds alive) for each renderer process of the browser."""
    ticks = os.sysconf("SC_CLK_TCK")
    with open("/proc/uptime") as f:
        uptime = float(f.read().split()[0])
    result = []
    for pid in _descendants(browser_pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read()
            # The browser's own pages (its address bar's popup) are not the page's.
            if b"--type=renderer" not in command or b"--top-chrome-webui" in command:
                continue
            fields = _stat(pid)
        except OSError:
            continue
        cpu = (int(fields[11]) + int(fields[12])) / ticks   # utime + stime
        alive = uptime - int(fields[19]) / ticks            # since the process started
        result.append((pid, cpu / alive if alive > 0 else 0.0, alive))
    return result


def _kind(command):
    """The kind of Chromium process its command line names: renderer, gpu, or None."""
    if b"--type=renderer" in command and b"--top-chrome-webui" not in command:
        return "renderer"
    if b"--type=gpu-process" in command:
        return "gpu"
    return None


def kinds(browser_pid):
    """(pid, kind) of the browser's renderers and GPU process (_kind)."""
    found = []
    for pid in _descendants(browser_pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                kind = _kind(f.read())
        except OSError:
            continue
        if kind:
            found.append((pid, kind))
    return found


def resident_bytes(pid):
    """The process's resident memory, from /proc (0 when it has gone)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def cpu_by_kind(browser_pid):
    """Processor seconds (user + system) so far of the browser's renderers and
    of its GPU process: {"renderer": s, "gpu": s}."""
    ticks = os.sysconf("SC_CLK_TCK")
    totals = {}
    for pid, kind in kinds(browser_pid):
        try:
            fields = _stat(pid)
        except OSError:
            continue
        totals[kind] = totals.get(kind, 0.0) + (int(fields[11]) + int(fields[12])) / ticks
    return totals
