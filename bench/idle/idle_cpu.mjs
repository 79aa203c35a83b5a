// What the whole application costs while it waits: the e2e build on the
// workspace, a WAV transcribed (its audio loaded in the player, paused), then
// 30 s of nothing, then the CPU of its whole process tree (the application,
// Chromium's renderer, GPU and utility processes) over 60 s, from
// /proc/PID/stat (every thread's, ended ones included), per process type and
// summed, in per cent of a core: one clock tick is 0.017 % of it.
// Runs on the machine's PulseAudio (scripts/pulse-env), as the tests do.
// Usage: node idle_cpu.mjs <e2e application> <model> <wav> [--runs N]
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';
import { processTree } from '../../tests/e2e/lib/cdp.mjs';
import { launchToWorkspace, transcribeFile } from '../../tests/e2e/lib/quorvel.mjs';

const [binary, model, wav, ...rest] = process.argv.slice(2);
if (!wav) throw new Error('usage: idle_cpu.mjs <e2e application> <model> <wav> [--runs N]');
const runs = rest[0] === '--runs' ? Number(rest[1]) : 3;
const TICKS = 100;  // USER_HZ
const SETTLE_MS = 30000;
const MEASURE_MS = 60000;

function ticksByType(root) {
  const ticks = {};
  for (const { pid, type } of processTree(root)) {
    try {
      const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      ticks[type] = (ticks[type] ?? 0) + Number(fields[11]) + Number(fields[12]);
    } catch { /* the process ended */ }
  }
  return ticks;
}

const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
for (let run = 1; run <= runs; run++) {
  const app = await launchToWorkspace(binary, { model });
  try {
    await transcribeFile(app.page, resolve(wav), 300000);
    await app.page.waitFor(`!!document.querySelector('.player')`, 30000);
    await sleep(SETTLE_MS);
    const before = ticksByType(app.child.pid);
    const start = performance.now();
    await sleep(MEASURE_MS);
    const after = ticksByType(app.child.pid);
    const seconds = (performance.now() - start) / 1000;
    const share = (type) => (((after[type] ?? 0) - (before[type] ?? 0)) / TICKS / seconds) * 100;
    const types = Object.keys(after).sort();
    const total = types.reduce((sum, type) => sum + share(type), 0);
    console.log(`run ${run}: whole tree ${total.toFixed(3)} % of a core (${types.map((t) => `${t} ${share(t).toFixed(3)}`).join(', ')}), load average ${load()}`);
  } finally {
    await app.close();
  }
}
