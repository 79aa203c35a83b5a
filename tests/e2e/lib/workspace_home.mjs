// The workspace in the real application for end-to-end tests: an isolated
// HOME whose cache folder already holds the model, the start-up page passed.
//
//   await withWorkspace(binary, model, async (page, { home, platformCache, app }) => { ... });
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, linkSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, withOutput } from './cdp.mjs';
import { until } from './desktop.mjs';

// Leaves the start-up page for the workspace. Today's stand-in waits for its
// continue button; a start-up page that checks the model itself goes on by
// itself (or offers continue after an update notice).
export async function openWorkspace(page) {
  const workspace = `!!document.querySelector('[data-page=workspace]')`;
  const proceed = `[data-startup-layout] button[data-action=continue]`;
  await page.waitFor(`${workspace} || !!document.querySelector(${JSON.stringify(proceed)})`, 60000);
  if (!(await page.evaluate(workspace))) await page.click(proceed);
  await page.waitFor(workspace, 60000);
  await page.waitFor(`document.body.hasAttribute('data-drop-zone-wired')`, 30000);
}

// An isolated HOME whose cache folder already holds the model, as the
// start-up page leaves it; the caller removes `home`.
export function prepareHome(modelPath) {
  const home = mkdtempSync(join(tmpdir(), 'quorvel-ws-'));
  const folders = {};
  for (const [name, folder] of [['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache'], ['XDG_DATA_HOME', 'data'], ['XDG_RUNTIME_DIR', 'runtime']]) {
    folders[name] = join(home, folder);
    mkdirSync(folders[name], { recursive: true, mode: 0o700 });
  }
  const platformCache = join(folders.XDG_CACHE_HOME, 'Quorvel');
  const appCache = join(platformCache, 'Quorvel');
  mkdirSync(appCache, { recursive: true });
  const model = join(appCache, 'ggml-small.bin');
  try {
    linkSync(modelPath, model);
  } catch {
    copyFileSync(modelPath, model);
  }
  return { home, env: { HOME: home, ...folders }, platformCache };
}

export async function withWorkspace(appBinary, modelPath, body, extraEnv = {}) {
  const { home, env, platformCache } = prepareHome(modelPath);
  const app = await launch(appBinary, { env: { ...env, ...extraEnv } });
  try {
    await withOutput(app, async () => {
      await openWorkspace(app.page);
      await body(app.page, { home, platformCache, app });
    });
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
}

// Waits until the application's speech service has loaded a ggml CPU module,
// and asserts that it is one of `folder`'s and does not link libgomp: its
// threads wait as the fetched source is patched to (third_party/patches),
// not as OpenMP's would.
export async function assertRunsCpuModuleFrom(app, folder) {
  const mapped = () => readFileSync(`/proc/${app.child.pid}/maps`, 'utf8').match(/\/\S*libggml-cpu-\S*\.so/)?.[0];
  const module = await until('the speech service to load a CPU module', mapped, 60000);
  assert.equal(join(module, '..'), folder, `${module} is one of ${folder}'s modules`);
  const linked = execFileSync('ldd', [module], { encoding: 'utf8' });
  assert.doesNotMatch(linked, /libgomp/, `${module} waits with ggml's own threads, not OpenMP's`);
}
