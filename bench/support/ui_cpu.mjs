// The CPU a Qt WebEngine application's UI uses, from /proc/PID/task/*/stat:
// its GL threads (Mesa's llvmpipe workers), its main thread, the web
// renderer and Chromium's GPU process, in per cent of one core.
// Renderers forked from a zygote carry its command line.
import { readdirSync, readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';
import { processTree } from '../../tests/e2e/lib/cdp.mjs';

const TICKS = 100;  // USER_HZ

const statOf = (path) => {
  const text = readFileSync(path, 'utf8');
  const close = text.lastIndexOf(')');
  return { name: text.slice(text.indexOf('(') + 1, close), fields: text.slice(close + 2).split(' ') };
};
const ticksOf = (fields) => Number(fields[11]) + Number(fields[12]);  // utime + stime

// CPU ticks per part: the app's GL threads, its main thread, renderer, GPU process.
function uiTicks(root) {
  const parts = { gl: 0, main: 0, renderer: 0, gpu: 0 };
  for (const { pid, type } of processTree(root)) {
    let tasks = [];
    try { tasks = readdirSync(`/proc/${pid}/task`); } catch { continue; }
    for (const task of tasks) {
      let stat;
      try { stat = statOf(`/proc/${pid}/task/${task}/stat`); } catch { continue; }
      const ticks = ticksOf(stat.fields);
      if (type === 'app' && /^llvmpipe/.test(stat.name)) parts.gl += ticks;
      else if (type === 'app' && Number(task) === pid) parts.main += ticks;
      else if (type === 'renderer' || type === 'zygote') parts.renderer += ticks;
      else if (type === 'gpu-process') parts.gpu += ticks;
    }
  }
  return parts;
}

// Each part's share of one core over `ms`; `ui` is GL threads + renderer + GPU process.
export async function uiLoad(root, ms = 10000) {
  const before = uiTicks(root);
  const start = performance.now();
  await sleep(ms);
  const after = uiTicks(root);
  const seconds = (performance.now() - start) / 1000;
  const share = {};
  for (const key of Object.keys(before)) share[key] = ((after[key] - before[key]) / TICKS / seconds) * 100;
  share.ui = share.gl + share.renderer + share.gpu;
  return share;
}

export const describe = (s) => `UI ${s.ui.toFixed(1)} % (GL threads ${s.gl.toFixed(1)}, renderer ${s.renderer.toFixed(1)}, `
  + `GPU process ${s.gpu.toFixed(1)}; main thread ${s.main.toFixed(1)})`;
