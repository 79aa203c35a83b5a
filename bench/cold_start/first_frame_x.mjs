// Cold start under a real X server (Xvfb, Mesa's software GL) with the model
// in place: the e2e build of the application (loopback release service,
// fresh HOME each time) launched seven times after one warm-up; prints the
// milliseconds from the launch to the window's first frame on screen, and
// whether any frame until the workspace was black or empty.
// Usage: node first_frame_x.mjs <e2e application> <model> [--runs N]
import { resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchToWorkspace } from '../../tests/e2e/lib/quorvel.mjs';
import { startXServer } from '../../tests/e2e/lib/xserver.mjs';

const [binary, model] = process.argv.slice(2).filter((a) => !a.startsWith('--')).map((p) => resolve(p));
const runsAt = process.argv.indexOf('--runs');
const runs = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 7;
if (!model) throw new Error('usage: first_frame_x.mjs <e2e application> <model> [--runs N]');

const size = { width: 1000, height: 700 };
const page = [32, 32, 32];
const white = [255, 255, 255];
const same = (a, b) => a.every((c, i) => c === b[i]);
function* sampled(image, step) {
  for (let y = 0; y < image.height; y += step) for (let x = 0; x < image.width; x += step) yield image.pixel(x, y);
}
const blank = (image) => [...sampled(image, 5)].every((c) => same(c, white));
// Pixels below the menu bar that are neither the page background nor white.
const ink = (image) => [...sampled(image, 5)].slice(8 * (size.width / 5)).filter((c) => !same(c, page) && !same(c, white)).length;
const black = (image) => [...sampled(image, 5)].some((c) => c.every((v) => v < 16));

async function launchOnce(x) {
  const frames = [];
  let launched = 0;
  const recording = x.record(0, 0, size.width, size.height, (image) => {
    if (launched) frames.push({ ms: performance.now() - launched, image });
  });
  await sleep(300);
  launched = performance.now();
  const app = await launchToWorkspace(binary, { model, env: { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display } });
  await sleep(500);
  await recording.stop();
  await app.close();
  const first = frames.find(({ image }) => !blank(image));
  const shown = frames.filter(({ image }) => !blank(image));
  return {
    firstFrameMs: first?.ms ?? NaN,
    bad: shown.filter(({ image }) => black(image) || ink(image) < 40).length,
    frames: shown.length,
  };
}

const x = await startXServer();
try {
  await launchOnce(x);  // warms the file cache: "cold" is a new process, not a cold disk
  const times = [];
  for (let i = 0; i < runs; i++) {
    const { firstFrameMs, bad, frames } = await launchOnce(x);
    console.log(`run ${i + 1}: first frame ${firstFrameMs.toFixed(0)} ms; black or empty frames ${bad} of ${frames}`);
    times.push(firstFrameMs);
  }
  times.sort((a, b) => a - b);
  console.log(`launch to first frame under Xvfb, model in place: median ${times[Math.floor(runs / 2)].toFixed(0)} ms, `
    + `min ${times[0].toFixed(0)} ms, max ${times.at(-1).toFixed(0)} ms (${runs} runs)`);
} finally {
  await x.close();
}
