#!/usr/bin/env bash
# A one-node Slurm cluster for tests, from Debian's packages: munge and Slurm's daemons run as root with a
# key, a config and every state file in FOLDER, on unused loopback ports. Source it, then:
#   cluster_start FOLDER CPUS    starts munged, slurmctld and slurmd, and waits until the node is idle;
#                                exports SLURM_CONF so sbatch, squeue and scontrol talk to this cluster
#   cluster_stop                 stops the daemons it started and waits for them (call it from a trap)
#   cluster_wait_job JOB SECONDS waits until the job (or every task of an array) has ended, and prints
#                                its states, one per line
cluster_pids=()

cluster_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to $1 seconds for the command that follows to succeed, polling.
cluster_until() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    if ((SECONDS >= end)); then
      return 1
    fi
    sleep 0.2
  done
}

cluster_node_idle() {
  [[ $(sinfo -h -n hsnode -o %T 2>/dev/null) == idle ]]
}

cluster_start() {
  local folder=$1 cpus=$2
  mkdir -p "$folder/state" "$folder/spool" "$folder/munge"
  chmod 700 "$folder/munge"
  mungekey --create --keyfile="$folder/munge/munge.key" --force
  munged --force --socket="$folder/munge/socket" --key-file="$folder/munge/munge.key" \
    --pid-file="$folder/munge/munged.pid" --log-file="$folder/munge/munged.log" \
    --seed-file="$folder/munge/seed" || return 1
  cluster_pids+=("$(cat "$folder/munge/munged.pid")")
  cat >"$folder/slurm.conf" <<CONF
ClusterName=hillscape
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$(cluster_free_port)
SlurmdPort=$(cluster_free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$folder/munge/socket
CredType=cred/munge
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool
SlurmctldPidFile=$folder/slurmctld.pid
SlurmdPidFile=$folder/slurmd.pid
SlurmctldLogFile=$folder/slurmctld.log
SlurmdLogFile=$folder/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
# Jobs whose dependencies are met start at once instead of at the next periodic pass.
SchedulerParameters=sched_interval=1,sched_min_interval=0
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
MinJobAge=600
SlurmdTimeout=60
InactiveLimit=0
KillWait=5
NodeName=hsnode NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=world Nodes=hsnode Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$folder/slurm.conf
  slurmctld -D -i -f "$SLURM_CONF" >"$folder/slurmctld.out" 2>&1 &
  cluster_pids+=($!)
  slurmd -D -N hsnode -f "$SLURM_CONF" >"$folder/slurmd.out" 2>&1 &
  cluster_pids+=($!)
  if ! cluster_until 60 cluster_node_idle; then
    echo "the one-node cluster did not come up; its logs:" >&2
    tail -n 20 "$folder"/slurmctld.log "$folder"/slurmd.log "$folder"/*.out >&2
    return 1
  fi
}

cluster_stop() {
  local pid
  for pid in "${cluster_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${cluster_pids[@]}"; do
    # munged is not our child: wait for it by polling.
    wait "$pid" 2>/dev/null || cluster_until 30 bash -c "! kill -0 $pid" || kill -9 "$pid" 2>/dev/null || true
  done
  cluster_pids=()
}

cluster_job_states() {
  scontrol -o show job "$1" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2
}

cluster_job_ended() {
  local states
  states=$(cluster_job_states "$1")
  [[ -n $states ]] && ! grep -qE '^(PENDING|RUNNING|CONFIGURING|COMPLETING|SUSPENDED)$' <<<"$states"
}

cluster_wait_job() {
  if ! cluster_until "$2" cluster_job_ended "$1"; then
    echo "job $1 did not end within $2 s" >&2
    return 1
  fi
  cluster_job_states "$1"
}
