// What playback with a 3,000-segment transcript in the open segment editor
// costs without a GPU: the workspace page (editor_playing_app) in a window
// under Xvfb with Mesa's software GL, its 120 s tone playing on a PulseAudio
// null sink of this benchmark's own; the UI's CPU (the GL threads, the web
// renderer and Chromium's GPU process) over 10 s of playback, in per cent of
// one core. Each run starts a new process; rounds alternate the variants:
// Qt Quick's OpenGL scene graph and its software one.
// Usage: node editor_playback_x.mjs <editor_playing_app> [--runs N]
import { execFileSync, spawn } from 'node:child_process';
import { resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { describe, uiLoad } from '../support/ui_cpu.mjs';
import { startXServer } from '../../tests/e2e/lib/xserver.mjs';

const binary = resolve(process.argv[2] ?? '');
const runsAt = process.argv.indexOf('--runs');
const runs = runsAt > 0 ? Number(process.argv[runsAt + 1]) : 3;
if (!process.argv[2]) throw new Error('usage: editor_playback_x.mjs <editor_playing_app> [--runs N]');

// The application picks the software scene graph by itself under llvmpipe;
// naming a backend overrides its choice.
const VARIANTS = [['OpenGL scene graph', { QSG_RHI_BACKEND: 'opengl' }], ['software scene graph', {}]];

async function playing(env) {
  const child = spawn(binary, [], { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stderr.on('data', (d) => { output += d; });
  await new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`not playing after 120 s:\n${output}`)), 120000);
    child.stdout.on('data', (d) => { if (String(d).includes('playing')) { clearTimeout(timer); done(); } });
    child.once('exit', (code) => { clearTimeout(timer); fail(new Error(`exited (${code}):\n${output}`)); });
  });
  return child;
}

const sink = `quorvel_editor_bench_${process.pid}`;
const module = execFileSync('pactl', ['load-module', 'module-null-sink', `sink_name=${sink}`], { encoding: 'utf8' }).trim();
const x = await startXServer();
try {
  const env = { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display, PULSE_SINK: sink };
  if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const results = new Map(VARIANTS.map(([name]) => [name, []]));
  for (let round = 0; round < runs; round++) {
    for (const [name, extra] of round % 2 ? [...VARIANTS].reverse() : VARIANTS) {
      const child = await playing({ ...env, ...extra });
      try {
        await sleep(2000);
        const share = await uiLoad(child.pid);
        results.get(name).push(share.ui);
        console.log(`round ${round + 1}, ${name}: ${describe(share)}`);
      } finally {
        child.kill();
        await new Promise((done) => { if (child.exitCode !== null) done(); else child.once('exit', done); });
      }
    }
  }
  for (const [name, values] of results) {
    const sorted = [...values].sort((a, b) => a - b);
    console.log(`${name}: UI median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} %, `
      + `min ${sorted[0].toFixed(1)}, max ${sorted.at(-1).toFixed(1)} (${runs} runs; goal at most 5 %)`);
  }
} finally {
  await x.close();
  execFileSync('pactl', ['unload-module', module]);
}
