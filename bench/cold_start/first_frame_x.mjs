// Cold start under a real X server (Xvfb, Mesa's software GL) with the model
// in place: the e2e build of the application (loopback release service,
// fresh HOME each time) launched seven times after one warm-up; prints the
// milliseconds from the process start to the grab of the window's first
// frame on screen, and whether any frame until the workspace was black or
// empty. With --reference, another build (the one before a change) is
// launched in turn with it, and both medians and their ratio are printed:
// the machine's load then weighs on both alike. With --phases, each launch
// is broken down: the application's start-up steps (its quorvel.window
// debug log), the page's load and first contentful paint (the renderer's
// own timing), and the first frame grabbed, in ms from the process start.
// Usage: node first_frame_x.mjs <e2e application> <model> [--runs N] [--reference <e2e application>] [--phases]
import { resolve } from 'node:path';
import { loadavg } from 'node:os';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchToWorkspace } from '../../tests/e2e/lib/quorvel.mjs';
import { startXServer } from '../../tests/e2e/lib/xserver.mjs';

const options = process.argv.slice(2);
const option = (name) => (options.includes(name) ? options[options.indexOf(name) + 1] : undefined);
const [binary, model] = options.filter((a, i) => !a.startsWith('--') && !options[i - 1]?.startsWith('--')).map((p) => resolve(p));
const runs = Number(option('--runs') ?? 7);
const reference = option('--reference') && resolve(option('--reference'));
const phases = options.includes('--phases');
if (!model) throw new Error('usage: first_frame_x.mjs <e2e application> <model> [--runs N] [--reference <e2e application>] [--phases]');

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

// Milliseconds since the epoch of a CLOCK_MONOTONIC time (Qt's %{time boot}).
const epochOfMonotonic = (ms) => ms + performance.timeOrigin + performance.now() - Number(process.hrtime.bigint()) / 1e6;

// The steps of one launch: [name, ms from the process start].
async function phasesOf(app) {
  const steps = [];
  for (const line of app.output().split('\n')) {
    const step = line.match(/^\s*(\d+\.\d+) quorvel\.window (.*)$/);
    if (step) steps.push([step[2], epochOfMonotonic(Number(step[1]) * 1000) - app.spawnedAt]);
  }
  const page = JSON.parse(await app.page.evaluate(`JSON.stringify({ timing: performance.timing.toJSON(),
    paint: performance.getEntriesByName('first-contentful-paint').map((e) => performance.timeOrigin + e.startTime) })`));
  for (const key of ['navigationStart', 'responseEnd', 'domContentLoadedEventEnd']) steps.push([`page ${key}`, page.timing[key] - app.spawnedAt]);
  for (const at of page.paint) steps.push(['page first-contentful-paint', at - app.spawnedAt]);
  return steps;
}

async function launchOnce(x, application) {
  const frames = [];
  const recording = x.record(0, 0, size.width, size.height, (image, index) => frames.push({ index, image }));
  await sleep(300);
  const env = { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display };
  if (phases) Object.assign(env, { QT_LOGGING_RULES: 'quorvel.window.debug=true', QT_MESSAGE_PATTERN: '%{time boot} %{category} %{message}' });
  const app = await launchToWorkspace(application, { model, env });
  const steps = phases ? await phasesOf(app) : [];
  await sleep(500);
  await recording.stop();
  await app.close();
  const shown = frames.filter(({ image }) => !blank(image));
  const grabbed = shown.length ? recording.grabbedAt(shown[0].index) : undefined;
  const firstFrameMs = grabbed === undefined ? NaN : grabbed - app.spawnedAt;
  return {
    firstFrameMs,
    steps: [...steps, ['first frame grabbed', firstFrameMs]].sort((a, b) => a[1] - b[1]),
    bad: shown.filter(({ image }) => black(image) || ink(image) < 40).length,
    frames: shown.length,
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
function summary(name, times) {
  const sorted = [...times].sort((a, b) => a - b);
  return `${name}: median ${median(times).toFixed(0)} ms, min ${sorted[0].toFixed(0)} ms, max ${sorted.at(-1).toFixed(0)} ms`;
}

const x = await startXServer();
try {
  const builds = reference ? [['this build', binary], ['reference', reference]] : [['this build', binary]];
  for (const [, application] of builds) await launchOnce(x, application);  // warms the file cache: "cold" is a new process, not a cold disk
  const times = new Map(builds.map(([name]) => [name, []]));
  const stepTimes = new Map(builds.map(([name]) => [name, new Map()]));
  for (let i = 0; i < runs; i++) {
    for (const [name, application] of i % 2 ? [...builds].reverse() : builds) {
      const { firstFrameMs, steps, bad, frames } = await launchOnce(x, application);
      console.log(`run ${i + 1}, ${name}: first frame ${firstFrameMs.toFixed(0)} ms; black or empty frames ${bad} of ${frames}; `
        + `load average ${loadavg()[0].toFixed(1)}`);
      times.get(name).push(firstFrameMs);
      for (const [step, ms] of phases ? steps : []) {
        console.log(`  ${ms.toFixed(0).padStart(6)} ms  ${step}`);
        const seen = stepTimes.get(name);
        seen.set(step, [...(seen.get(step) ?? []), ms]);
      }
    }
  }
  console.log(`launch to first frame under Xvfb, model in place (${runs} runs)`);
  for (const [name, values] of times) {
    console.log(`  ${summary(name, values)}`);
    for (const [step, values] of stepTimes.get(name)) console.log(`    ${summary(step, values)}`);
  }
  if (reference) console.log(`  ratio of the medians: ${(median(times.get('this build')) / median(times.get('reference'))).toFixed(3)}`);
} finally {
  await x.close();
}
