// What the busy overlay costs without a GPU: the application under Xvfb with
// Mesa's software GL (the e2e build: loopback release service, fresh HOME),
// the generated bulky model in place.
//  1. UI CPU: the CPU time of the application's GL threads (Mesa's llvmpipe
//     workers), of the web renderer and of Chromium's GPU process, over 10 s
//     of the idle workspace and 10 s of the overlay during a run, in per cent
//     of one core (from /proc/PID/task/*/stat).
//  2. A 60 s transcription, pick to transcript, under Xvfb against offscreen,
//     in pairs whose first side alternates; the min, median and max of the
//     paired ratios.
//  3. Cancel: from the click on the cancel button to the cancelled status,
//     under Xvfb, a few seconds into a 150 s run.
// Renderers are the zygote's children and carry its command line.
// Usage: node overlay_bench.mjs <e2e application> <model> <60 s wav> <150 s wav> [--runs N]
import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchToWorkspace } from '../../tests/e2e/lib/quorvel.mjs';
import { startXServer } from '../../tests/e2e/lib/xserver.mjs';

const positional = process.argv.slice(2).filter((a, i, all) => !a.startsWith('--') && all[i - 1] !== '--runs');
const [binary, model, minute, long] = positional.map((p) => resolve(p));
const runsAt = process.argv.indexOf('--runs');
const runs = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 5;
if (!long) throw new Error('usage: overlay_bench.mjs <e2e application> <model> <60 s wav> <150 s wav> [--runs N]');

const DONE = 'Transcription finished.';
const CANCELLED = 'Transcription cancelled.';
const TICKS = 100;  // USER_HZ
const SAMPLE_MS = 10000;

const statOf = (path) => {
  const text = readFileSync(path, 'utf8');
  const close = text.lastIndexOf(')');
  return { name: text.slice(text.indexOf('(') + 1, close), fields: text.slice(close + 2).split(' ') };
};
const ticksOf = (fields) => Number(fields[11]) + Number(fields[12]);  // utime + stime

// The application's process and its descendants, each with its Chromium type.
function processTree(root) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try { parents.set(Number(entry), Number(statOf(`/proc/${entry}/stat`).fields[1])); } catch { /* gone */ }
  }
  const tree = [root];
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) if (tree.includes(parent) && !tree.includes(pid)) { tree.push(pid); grew = true; }
  }
  return tree.map((pid) => {
    let type = pid === root ? 'app' : 'other';
    try { type = /--type=([\w-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'))?.[1] ?? type; } catch { /* gone */ }
    return { pid, type };
  });
}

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

async function uiLoad(root) {
  const before = uiTicks(root);
  const start = performance.now();
  await sleep(SAMPLE_MS);
  const after = uiTicks(root);
  const seconds = (performance.now() - start) / 1000;
  const share = {};
  for (const key of Object.keys(before)) share[key] = ((after[key] - before[key]) / TICKS / seconds) * 100;
  share.ui = share.gl + share.renderer + share.gpu;
  return share;
}

const describe = (s) => `UI ${s.ui.toFixed(1)} % (GL threads ${s.gl.toFixed(1)}, renderer ${s.renderer.toFixed(1)}, `
  + `GPU process ${s.gpu.toFixed(1)}; main thread ${s.main.toFixed(1)})`;

async function withApp(x, body) {
  const env = x ? { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display } : {};
  const app = await launchToWorkspace(binary, { model, env: { ...env, OMP_WAIT_POLICY: 'PASSIVE' } });
  try {
    await app.page.waitFor(`!!document.querySelector('#workspace-drop-zone:not(.disabled)')`, 60000);
    return await body(app);
  } finally {
    await app.close();
  }
}

const status = (page, text) => page.waitFor(`document.querySelector('.status-text')?.textContent === ${JSON.stringify(text)}`, 600000);

async function transcribeSeconds(x) {
  return withApp(x, async ({ page }) => {
    const start = performance.now();
    await page.setFiles('#workspace-file-input', [minute]);
    await status(page, DONE);
    return (performance.now() - start) / 1000;
  });
}

const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(3)}, min ${sorted[0].toFixed(3)}, max ${sorted.at(-1).toFixed(3)}`;
};

const x = await startXServer();
try {
  await withApp(x, async ({ child, page }) => {
    await sleep(2000);
    console.log(`idle workspace: ${describe(await uiLoad(child.pid))}`);
    await page.setFiles('#workspace-file-input', [long]);
    await page.waitFor(`!!document.querySelector('.cancel-button:not([disabled])')`, 120000);
    console.log(`overlay during a run: ${describe(await uiLoad(child.pid))}`);
    const start = performance.now();
    await page.click('.cancel-button');
    await status(page, CANCELLED);
    console.log(`cancel to cancelled: ${((performance.now() - start) / 1000).toFixed(2)} s`);
  });

  const ratios = [];
  for (let i = 0; i < runs; i++) {
    const xFirst = i % 2 === 0;
    const first = await transcribeSeconds(xFirst ? x : null);
    const second = await transcribeSeconds(xFirst ? null : x);
    const [onX, offscreen] = xFirst ? [first, second] : [second, first];
    ratios.push(onX / offscreen);
    console.log(`pair ${i + 1}: Xvfb ${onX.toFixed(2)} s, offscreen ${offscreen.toFixed(2)} s, ratio ${(onX / offscreen).toFixed(3)}`);
  }
  console.log(`60 s transcription, Xvfb / offscreen: ${spread(ratios)} (${runs} pairs)`);
} finally {
  await x.close();
}
