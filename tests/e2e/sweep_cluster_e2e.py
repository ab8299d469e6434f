#!/usr/bin/env python3
"""A planned sweep on the real engines: --sweep-plan DIR made by a plain loop of run-one,
by GNU parallel --jobs 4 and by a single-node Slurm this test starts (sbatch --wait), each
gathered by --gather into the very bytes of --sweep's CSV and heat map; run-one refuses
all but a Run's number; a plan done half is gathered with its missing Runs named.

usage: sweep_cluster_e2e.py PROGRAM
"""
import os
import shutil
import socket
import subprocess
import tempfile
import time

from sweep_support import BASE, check, finish, letters_folder, name, program

SWEEP = BASE + ["--sweep", "learningRate=0.005:0.015:0.005", "--sweep", "neighbourY=2:3:1"]
RUNS = 6
folder = letters_folder()
swept = subprocess.run([program] + SWEEP + ["--sweep-png", "swept.png"], cwd=folder, capture_output=True,
                       timeout=120)
check(swept.returncode == 0, f"--sweep: {swept.returncode} {swept.stderr!r}")
swept_png = open(os.path.join(folder, "swept.png"), "rb").read()


def new_plan(label):
    plan = os.path.join(folder, label)
    done = subprocess.run([program] + SWEEP + ["--sweep-plan", plan], cwd=folder, capture_output=True, timeout=60)
    check(done.returncode == 0, f"{label}: --sweep-plan {done.returncode} {done.stderr!r}")
    return plan


def gather(plan, picture=None):
    args = [program, "--gather", plan] + (["--sweep-png", picture] if picture else [])
    return subprocess.run(args, cwd=folder, capture_output=True, timeout=60)


def gathered_as_swept(plan, label):
    picture = os.path.join(folder, label + ".png")
    done = gather(plan, picture)
    check(done.returncode == 0 and done.stdout == swept.stdout,
          f"{label}: --gather gives --sweep's CSV: {done.returncode} {done.stdout!r} {done.stderr!r}")
    check(os.path.exists(picture) and open(picture, "rb").read() == swept_png,
          f"{label}: --gather --sweep-png draws --sweep's heat map")


def run_one(plan, *args):
    return subprocess.run([os.path.join(plan, "run-one")] + list(args), capture_output=True, timeout=60)


def run_files(run):
    """The Run's files and exit code (its run.log names the folder it was made in)."""
    return {f: open(os.path.join(run, f), "rb").read() for f in sorted(os.listdir(run)) if f != "run.log"}


# The plan: every command line names this program by its absolute path; a second plan
# into the same folder is refused.
plan = new_plan("loop")
commands = open(os.path.join(plan, "commands")).read().splitlines()
check(len(commands) == RUNS and all(c.startswith(os.path.realpath(program) + " --batch ") for c in commands),
      f"commands: {commands[:1]}")
again = subprocess.run([program] + SWEEP + ["--sweep-plan", plan], cwd=folder, capture_output=True, timeout=60)
check(again.returncode == 1 and b"holds a plan already" in again.stderr, f"a plan over a plan: {again.stderr!r}")

# run-one takes a Run's number and nothing else, before it makes anything.
for args in ([], ["0"], [str(RUNS + 1)], ["01"], ["1;touch x"], ["1", "2"], ["-1"], ["99999999999999999999"]):
    done = run_one(plan, *args)
    check(done.returncode == 2 and b"usage" in done.stderr, f"run-one {args}: {done.returncode} {done.stderr!r}")
check(sorted(os.listdir(plan)) == ["anninn1.dat", "anntest1.dat", "commands", "grid.csv", "run-one", "slurm.sbatch"],
      f"refused run-one made something: {os.listdir(plan)}")

# A plain loop; Run 1 made twice gives the same files.
for n in range(1, RUNS + 1):
    check(run_one(plan, str(n)).returncode == 0, f"run-one {n}")
first = run_files(os.path.join(plan, "run-1"))
check(run_one(plan, "1").returncode == 0 and run_files(os.path.join(plan, "run-1")) == first,
      "run-one 1 again leaves the same files")
check(first.get("exit") == b"0\n", f"run-1/exit: {first.get('exit')!r}")
check(not [f for f in os.listdir(plan) if f.startswith(".run-")], f"run-one left its work: {os.listdir(plan)}")
gathered_as_swept(plan, "loop")

# Done half: the missing Runs named, their rows without counts, exit 1.
for n in (2, 5):
    shutil.rmtree(os.path.join(plan, f"run-{n}"))
done = gather(plan)
rows = done.stdout.decode().splitlines()
check(done.returncode == 1 and "2 of 6 Runs not made" in done.stderr.decode() and done.stderr.decode().endswith(": 2 5\n"),
      f"a plan done half: {done.returncode} {done.stderr!r}")
check(rows[2] == "0.005,3,,," and rows[5] == "0.015,2,,," and rows[1] == swept.stdout.decode().splitlines()[1],
      f"a plan done half: {rows}")

# GNU parallel, four at a time.
if shutil.which("parallel") is None:
    print(f"{name}: GNU parallel is not checked: it is not installed (make deps-cluster)")
else:
    plan = new_plan("parallel")
    done = subprocess.run(["parallel", "--will-cite", "--jobs", "4", os.path.join(plan, "run-one"), ":::"] +
                          [str(n) for n in range(1, RUNS + 1)], capture_output=True, timeout=120)
    check(done.returncode == 0, f"parallel: {done.returncode} {done.stderr!r}")
    gathered_as_swept(plan, "parallel")


# A single-node Slurm of the test's own: munged, slurmctld and slurmd on the loopback
# address, on free ports, everything under one temporary folder, stopped by their pids.
def free_ports(count):
    sockets = [socket.socket() for _ in range(count)]
    for s in sockets:
        s.bind(("127.0.0.1", 0))
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


def slurm_missing():
    if os.geteuid() != 0:
        return "slurmd runs jobs as their users and needs root, which this test is not"
    missing = [t for t in ("munged", "mungekey", "slurmctld", "slurmd", "sbatch", "sinfo") if shutil.which(t) is None]
    return f"{', '.join(missing)} not installed (make deps-cluster)" if missing else None


def start_slurm(home):
    os.chmod(home, 0o755)  # munged's socket must be reachable by all
    key = os.path.join(home, "key")
    os.mkdir(key, 0o700)
    for sub in ("state", "spool"):
        os.mkdir(os.path.join(home, sub))
    subprocess.run(["mungekey", "--create", f"--keyfile={key}/munge.key"], check=True, capture_output=True)
    socket_path = os.path.join(home, "munge.socket")
    controller_port, node_port = free_ports(2)
    conf = os.path.join(home, "slurm.conf")
    with open(conf, "w") as out:
        out.write(f"""ClusterName=zorvanetest
SlurmctldHost={socket.gethostname().split('.')[0]}(127.0.0.1)
SlurmctldPort={controller_port}
SlurmdPort={node_port}
AuthType=auth/munge
AuthInfo=socket={socket_path}
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SlurmUser=root
SlurmdUser=root
StateSaveLocation={home}/state
SlurmdSpoolDir={home}/spool
SlurmctldPidFile={home}/slurmctld.pid
SlurmdPidFile={home}/slurmd.pid
SlurmctldLogFile={home}/slurmctld.log
SlurmdLogFile={home}/slurmd.log
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=zorvanenode NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=test Nodes=zorvanenode Default=YES MaxTime=INFINITE State=UP
""")
    env = dict(os.environ, SLURM_CONF=conf)
    log = open(os.path.join(home, "daemons.out"), "w")
    daemons = [subprocess.Popen(["munged", "--foreground", f"--socket={socket_path}", f"--key-file={key}/munge.key",
                                 f"--pid-file={home}/munged.pid", f"--log-file={home}/munged.log",
                                 f"--seed-file={key}/munge.seed"], stdout=log, stderr=log)]
    deadline = time.monotonic() + 20
    while not os.path.exists(socket_path) and time.monotonic() < deadline:
        time.sleep(0.05)
    daemons.append(subprocess.Popen(["slurmctld", "-D"], env=env, stdout=log, stderr=log))
    daemons.append(subprocess.Popen(["slurmd", "-D", "-N", "zorvanenode"], env=env, stdout=log, stderr=log))
    up = False
    while not up and time.monotonic() < deadline:
        state = subprocess.run(["sinfo", "-h", "-o", "%t"], env=env, capture_output=True, text=True).stdout
        up = state.strip() == "idle"
        time.sleep(0 if up else 0.2)
    return env, daemons, up


def daemons_said(home):
    return open(os.path.join(home, "daemons.out")).read()[-2000:]


why_not = slurm_missing()
if why_not:
    print(f"{name}: Slurm is not checked: {why_not}")
else:
    home = tempfile.mkdtemp(prefix="zorvane-slurm-")
    env, daemons, up = start_slurm(home)
    try:
        check(up, f"Slurm's node did not come up within 20 s: {daemons_said(home)}")
        plan = new_plan("slurm")
        try:
            done = subprocess.run(["sbatch", "--wait", "--quiet", os.path.join(plan, "slurm.sbatch")], env=env,
                                  capture_output=True, timeout=120) if up else None
        except subprocess.TimeoutExpired:
            done = None
            check(False, f"sbatch --wait took over 120 s: {daemons_said(home)}")
        if done is not None:
            check(done.returncode == 0, f"sbatch --wait: {done.returncode} {done.stderr!r} {daemons_said(home)}")
            outputs = [f for f in os.listdir(plan) if f.startswith("slurm-") and f.endswith(".out")]
            check(len(outputs) == RUNS, f"the array's output files inside the plan: {outputs}")
            gathered_as_swept(plan, "slurm")
    finally:
        for daemon in reversed(daemons):
            daemon.terminate()
        for daemon in reversed(daemons):
            try:
                daemon.wait(timeout=20)
            except subprocess.TimeoutExpired:
                daemon.kill()
                daemon.wait()
        shutil.rmtree(home, ignore_errors=True)

shutil.rmtree(folder)
finish()
