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
// Usage: node overlay_bench.mjs <e2e application> <model> <60 s wav> <150 s wav> [--runs N]
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';
import { describe, uiLoad } from '../support/ui_cpu.mjs';
import { launchToWorkspace } from '../../tests/e2e/lib/quorvel.mjs';
import { startXServer } from '../../tests/e2e/lib/xserver.mjs';

const positional = process.argv.slice(2).filter((a, i, all) => !a.startsWith('--') && all[i - 1] !== '--runs');
const [binary, model, minute, long] = positional.map((p) => resolve(p));
const runsAt = process.argv.indexOf('--runs');
const runs = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 5;
if (!long) throw new Error('usage: overlay_bench.mjs <e2e application> <model> <60 s wav> <150 s wav> [--runs N]');

const DONE = 'Transcription finished.';
const CANCELLED = 'Transcription cancelled.';

async function withApp(x, body) {
  const env = x ? { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display } : {};
  const app = await launchToWorkspace(binary, { model, env });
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
  if (runs > 0) console.log(`60 s transcription, Xvfb / offscreen: ${spread(ratios)} (${runs} pairs)`);
} finally {
  await x.close();
}
