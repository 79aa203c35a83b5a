// One run of the road a user takes in the real application (offscreen, fresh
// HOME, the end-to-end tests' loopback release service): with the workspace
// open, a click on the file input picks the audio file (the benchmark build
// answers the dialog at once), and the page imports, converts and
// transcribes it. Prints the milliseconds from the click to the finished
// transcript on screen.
// Usage: node road_pick.mjs <road application> <model> <audio file>
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { launchToWorkspace } from '../../tests/e2e/lib/quorvel.mjs';

const [binary, model, audio] = process.argv.slice(2).map((path) => path && resolve(path));
if (!audio) throw new Error('usage: road_pick.mjs <road application> <model> <audio file>');

const DoneStatus = 'Transcription finished.';
const FailedPrefix = 'Transcription failed: ';
const RunTimeoutMs = 60 * 60 * 1000;

// The model is already at the model path, as after a finished download.
const app = await launchToWorkspace(binary, { model, env: { QUORVEL_BENCH_PICK: audio } });
try {
  const { page } = app;
  await page.waitFor(`!!document.querySelector('#workspace-drop-zone:not(.disabled) #workspace-file-input')`, 60000);

  const start = performance.now();
  await page.click('#workspace-file-input');
  const outcome = await page.waitFor(`(() => {
    const status = document.querySelector('.status-text')?.textContent ?? '';
    if (status.startsWith(${JSON.stringify(FailedPrefix)})) return status;
    const shown = (document.querySelector('.transcript-text')?.textContent ?? '').length > 0;
    return status === ${JSON.stringify(DoneStatus)} && shown ? 'done' : false;
  })()`, RunTimeoutMs);
  const elapsed = performance.now() - start;
  if (outcome !== 'done') throw new Error(`${outcome}\n--- application output ---\n${app.output()}`);
  console.log(`pick-to-transcript-ms ${elapsed.toFixed(1)}`);
} finally {
  await app.close();
}
