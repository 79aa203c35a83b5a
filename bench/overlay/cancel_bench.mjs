// Cancel at set points of a run: the application under Xvfb (the e2e build),
// the generated small-shape model in place, whose encoder is real (language
// detection and every encoder pass take seconds, where the bulky model's
// take none), a 60 s file imported. Each round is one launch that imports
// the file once per delay, in a rotated order, and presses Cancel that long
// after the cancel button appeared. Cancel to idle: from the press to the
// cancelled status with the workspace ready again. Prints each cancel, then
// the median, min and max per delay, and the load average before and after.
// Usage: node cancel_bench.mjs <e2e application> <model> <60 s wav> [--runs N]
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchToWorkspace } from '../../tests/e2e/lib/quorvel.mjs';
import { startXServer } from '../../tests/e2e/lib/xserver.mjs';

const positional = process.argv.slice(2).filter((a, i, all) => !a.startsWith('--') && all[i - 1] !== '--runs');
const [binary, model, minute] = positional.map((p) => resolve(p));
const runsAt = process.argv.indexOf('--runs');
const runs = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 5;
if (!minute) throw new Error('usage: cancel_bench.mjs <e2e application> <model> <60 s wav> [--runs N]');

const delays = [0.5, 1, 2, 5];
const goalSeconds = 2;
const CANCELLED = 'Transcription cancelled.';
const ready = `!!document.querySelector('#workspace-drop-zone:not(.disabled)')`;
const idle = `document.querySelector('.status-text')?.textContent === ${JSON.stringify(CANCELLED)} && ${ready}`;
const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');

async function cancelAfter(page, delay) {
  await page.setFiles('#workspace-file-input', [minute]);
  await page.waitFor(`!!document.querySelector('.cancel-button:not([disabled])')`, 120000);
  const runSeen = performance.now();
  await sleep(Math.max(0, runSeen + delay * 1000 - performance.now()));
  const pressed = performance.now();
  await page.click('.cancel-button');
  await page.waitFor(idle, 120000);
  return (performance.now() - pressed) / 1000;
}

const results = new Map(delays.map((d) => [d, []]));
console.log(`load average before: ${load()}`);
const x = await startXServer();
try {
  for (let round = 0; round < runs; round++) {
    const app = await launchToWorkspace(binary, { model, env: { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display } });
    try {
      await app.page.waitFor(ready, 60000);
      const order = delays.map((_, i) => delays[(i + round) % delays.length]);
      for (const delay of order) {
        const seconds = await cancelAfter(app.page, delay);
        results.get(delay).push(seconds);
        console.log(`round ${round + 1}, ${delay} s into the run: cancel to idle ${seconds.toFixed(2)} s (load ${load()})`);
      }
    } finally {
      await app.close();
    }
  }
} finally {
  await x.close();
}

let met = true;
for (const [delay, values] of results) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  met &&= median <= goalSeconds;
  console.log(`${delay} s into the run: median ${median.toFixed(2)} s, min ${sorted[0].toFixed(2)}, max ${sorted.at(-1).toFixed(2)}`);
}
console.log(`load average after: ${load()}`);
console.log(`cancel to idle within ${goalSeconds} s at the median: ${met ? 'met' : 'missed'}`);
