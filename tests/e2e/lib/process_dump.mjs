// What a process that stopped answering is doing, for a test's failure
// message: every thread's stack from gdb when it is installed, and each
// thread's state and kernel wait channel from /proc in any case.
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';

const gdbTimeoutMs = 60000;

function read(path) {
  try {
    return readFileSync(path, 'utf8').trim();
  } catch {
    return '?';
  }
}

// One line a thread: id, name, state and where in the kernel it waits.
function threadStates(pid) {
  let tasks;
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return `process ${pid} is gone`;
  }
  return tasks.map((tid) => {
    const stat = read(`/proc/${pid}/task/${tid}/stat`);
    const state = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[0];
    return `${tid} ${read(`/proc/${pid}/task/${tid}/comm`)} ${state} ${read(`/proc/${pid}/task/${tid}/wchan`)}`;
  }).join('\n');
}

function stacks(pid) {
  const gdb = spawnSync('gdb', ['-p', String(pid), '-batch', '-nx', '-ex', 'set pagination off', '-ex', 'thread apply all bt'],
    { encoding: 'utf8', timeout: gdbTimeoutMs, killSignal: 'SIGKILL', maxBuffer: 64 << 20 });
  if (gdb.error) return `no stacks from gdb: ${gdb.error.message}`;
  return `${gdb.stdout}${gdb.stderr}`;
}

export function processDump(pid) {
  return `--- threads of process ${pid} (id, name, state, wait channel) ---\n${threadStates(pid)}\n` +
    `--- stacks of process ${pid} ---\n${stacks(pid)}`;
}
