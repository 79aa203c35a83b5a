// One run of the road a user takes in the real application (offscreen, fresh
// HOME): with the workspace open, a click on the file input picks the audio
// file (the benchmark build answers the dialog at once), and the page
// imports, converts and transcribes it. Prints the milliseconds from the
// click to the finished transcript on screen.
// Usage: node road_pick.mjs <road application> <model> <audio file>
import { mkdirSync, mkdtempSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { launch } from '../../tests/e2e/lib/cdp.mjs';

const [binary, model, audio] = process.argv.slice(2).map((path) => path && resolve(path));
if (!audio) throw new Error('usage: road_pick.mjs <road application> <model> <audio file>');

const DoneStatus = 'Transcription finished.';
const FailedPrefix = 'Transcription failed: ';
const RunTimeoutMs = 60 * 60 * 1000;

// The model is already where the application keeps it: the platform cache
// directory ($XDG_CACHE_HOME/<application>) joined with the application's folder.
const cache = mkdtempSync(join(tmpdir(), 'quorvel-road-cache-'));
const modelFolder = join(cache, 'Quorvel', 'Quorvel');
mkdirSync(modelFolder, { recursive: true });
symlinkSync(model, join(modelFolder, 'ggml-small.bin'));

const app = await launch(binary, { env: { XDG_CACHE_HOME: cache, QUORVEL_BENCH_PICK: audio } });
try {
  const { page } = app;
  const workspace = `!!document.querySelector('[data-page=workspace] #workspace-file-input')`;
  const continueButton = 'button[data-action=continue]';
  await page.waitFor(`${workspace} || !!document.querySelector('${continueButton}')`, 60000);
  if (!(await page.evaluate(workspace))) await page.click(continueButton);
  await page.waitFor(`${workspace} && !document.querySelector('.drop-zone.disabled')`, 60000);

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
  rmSync(cache, { recursive: true, force: true });
}
