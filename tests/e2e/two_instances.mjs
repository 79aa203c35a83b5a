// Two instances of the real application on one fresh HOME, the second
// started 1 s after the first, both finding no speech model, against the
// loopback model server serving a generated model. Whatever happens to one
// of them (a quit, a stalled connection), the model ends up byte-identical to
// the served file or absent, never cut short, with nothing of a download
// left beside it; the instances that open the workspace transcribe with it;
// and no message names a file that exists as missing.
// Usage: node two_instances.mjs <quorvel-e2e-app> <model> <speech.wav> <case>
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { createReadStream, existsSync, readdirSync, rmSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { isolatedHome, launch } from './lib/cdp.mjs';
import { modelFileName, startModelServer, startReleaseService, transcribeFile, workspaceShown } from './lib/quorvel.mjs';

// The web view reads a picked file only by a path without "..".
const [binary, modelPath, speechPath, caseName] = process.argv.slice(2).map((arg, i) => (i < 3 ? resolve(arg) : arg));

// The generated model's planted transcript, whatever the audio.
const transcript = 'Hello <b>world</b> & "friends". This is a test.';
const rate = 40_000_000;
const size = statSync(modelPath).size;

// Each case: the pace of each instance's connection (instance 1 or 2), and
// an instance to quit by SIGTERM once the download it sees (its own, or
// while it has none the other's) reaches a share of the model. Every
// instance opens the workspace but the one quit, which ends with code 0,
// and one whose connection stalled, which shows that failure. On a busy
// machine the second may reach the download first: the rules hold either way.
const cases = {
  plain: {},
  'second-quit': { pace: { 2: { bytesPerSecond: rate * 0.75 } }, quit: { instance: 2, at: 0.9 } },
  'second-stalls': { pace: { 2: { bytesPerSecond: rate * 0.75, stallAt: Math.floor(size * 0.95) } } },
  'first-quit': { quit: { instance: 1, at: 0.5 } },
};

function instanceOf(url) {
  return Number(new URL(url, 'http://x').searchParams.get('instance'));
}

function sha256(path) {
  return new Promise((resolve, reject) => {
    const hash = createHash('sha256');
    createReadStream(path).on('data', (d) => hash.update(d)).on('end', () => resolve(hash.digest('hex'))).on('error', reject);
  });
}

const status = 'div.startup-status';

// Where an instance's start ends: the workspace, a failure the start-up
// page shows, or the end of its process.
async function outcome(app) {
  for (;;) {
    if (app.exited()) return { exited: app.exited() };
    try {
      const seen = await app.page.evaluate(`(() => {
        if (location.pathname === '/workspace' && document.querySelector('[data-page=workspace]')) return { workspace: true };
        const status = document.querySelector('${status}');
        if (status && !status.querySelector('.spinner') && status.textContent.startsWith('Quorvel could not start: '))
          return { failed: status.textContent };
        return null;
      })()`);
      if (seen) return seen;
    } catch {
      // The process is ending.
    }
    await sleep(100);
  }
}

async function transcribe(page) {
  await transcribeFile(page, speechPath, 180000);
  assert.equal(await page.text('.transcript-text'), transcript);
}

async function run({ pace = {}, quit }) {
  const { home, folders } = isolatedHome();
  const release = await startReleaseService();
  const models = await startModelServer({
    file: modelPath, bytesPerSecond: rate, pace: (url) => pace[instanceOf(url)] ?? {},
  });
  const started = [];
  const start = (instance) => launch(binary, {
    env: {
      ...folders,
      QUORVEL_E2E_RELEASE_URL: release.url,
      QUORVEL_E2E_MODEL_URL: `${models.url}?instance=${instance}`,
    },
  }).then((app) => { started[instance - 1] = app; return app; });
  const cacheFolder = join(folders.XDG_CACHE_HOME, 'Quorvel', 'Quorvel');
  try {
    const first = start(1);
    await sleep(1000);
    const apps = await Promise.all([first, start(2)]);
    const settled = [];
    const ends = apps.map((app, i) => outcome(app).then((end) => { settled[i] = end; return end; }));
    if (quit) {
      const other = 3 - quit.instance;
      const seen = () => models.transfers.findLast((t) => instanceOf(t.url) === quit.instance)
        ?? models.transfers.findLast((t) => instanceOf(t.url) === other);
      // Sooner if that instance's start ends without getting there.
      while ((seen()?.sent ?? 0) < size * quit.at && !settled[quit.instance - 1]) await sleep(20);
      apps[quit.instance - 1].child.kill('SIGTERM');
    }
    const outcomes = await Promise.all(ends);

    const model = join(cacheFolder, modelFileName);
    if (existsSync(model)) {
      assert.equal(statSync(model).size, size, 'the model is whole');
      assert.equal(await sha256(model), await sha256(modelPath), 'the model is the served file');
    }
    assert.deepEqual(readdirSync(cacheFolder).filter((name) => name.startsWith(modelFileName) && name !== modelFileName), [],
      'nothing of a download is left');
    const stalled = (instance) => models.transfers.some((t) => instanceOf(t.url) === instance && t.sent >= pace[instance]?.stallAt);
    outcomes.forEach((end, i) => {
      const instance = i + 1;
      const expected = quit?.instance === instance ? 'exited' : stalled(instance) ? 'failed' : 'workspace';
      assert.ok(end[expected], `instance ${instance}: ${expected} expected, ${JSON.stringify(outcomes)}`);
      if (end.exited) assert.deepEqual(end.exited, { code: 0, signal: null });
      if (end.failed) assert.match(end.failed, /no body bytes for/);
    });
    for (const [i, end] of outcomes.entries()) if (end.workspace) await transcribe(apps[i].page);

    // "<path>: No such file or directory" about a path that is there.
    const messages = apps.map((app) => app.output()).concat(outcomes.map((end) => end.failed ?? '')).join('\n');
    for (const [, path] of messages.matchAll(/(\/\S+): No such file or directory/g))
      assert.equal(existsSync(path), false, `a message says ${path} is missing`);
  } catch (error) {
    error.message += `\nmodel server: ${JSON.stringify(models.transfers)}`;
    error.message += started.map((app, i) => `\n--- output of instance ${i + 1} ---\n${app?.output()}`).join('');
    throw error;
  } finally {
    for (const app of started) await app?.close();
    await models.close();
    await release.close();
    rmSync(home, { recursive: true, force: true });
  }
}

// The downloading instance is stopped (SIGSTOP, as Ctrl+Z does) with its
// lock held: the waiting one shows the other's progress, says within 35 s
// that its download has stalled and how to go on, and never takes over the
// lock while it is held; once the stopped instance is ended, it downloads
// the model itself and opens the workspace.
async function stoppedDownloader() {
  const { home, folders } = isolatedHome();
  const release = await startReleaseService();
  // Slow for the first, so that it is stopped in the middle; the second's
  // own download at full pace.
  const models = await startModelServer({
    file: modelPath, bytesPerSecond: rate / 4, pace: (url) => (instanceOf(url) === 2 ? { bytesPerSecond: rate } : {}),
  });
  const env = { ...folders, QUORVEL_E2E_RELEASE_URL: release.url };
  const started = [];
  try {
    started.push(await launch(binary, { env: { ...env, QUORVEL_E2E_MODEL_URL: `${models.url}?instance=1` } }));
    while (!(models.transfers[0]?.sent > 0)) await sleep(50);
    started.push(await launch(binary, { env: { ...env, QUORVEL_E2E_MODEL_URL: `${models.url}?instance=2` } }));
    const [first, second] = started;
    const waitingProgress = /^Another Quorvel window is downloading the speech model: [1-9]\d* MB received$/;
    await second.page.waitFor(`${waitingProgress}.test(document.querySelector('${status}')?.textContent ?? '')`, 60000);
    first.child.kill('SIGSTOP');
    const stoppedAt = Date.now();
    await second.page.waitFor(`document.querySelector('${status}')?.textContent.startsWith("The other Quorvel window's download of the speech model has stalled")`, 35000);
    assert.ok(Date.now() - stoppedAt <= 35000, 'the stall is told within 35 s');
    assert.match(await second.page.text(status), /close it or end its process; this window then downloads the model itself/);
    await sleep(2000);
    assert.equal(models.transfers.filter((t) => instanceOf(t.url) === 2).length, 0, 'no download while the lock is held');
    first.child.kill('SIGKILL');
    await workspaceShown(second.page, 180000);
    const model = join(folders.XDG_CACHE_HOME, 'Quorvel', 'Quorvel', modelFileName);
    assert.equal(await sha256(model), await sha256(modelPath), 'the model is the served file');
    assert.deepEqual(readdirSync(dirname(model)).filter((name) => name.startsWith(modelFileName) && name !== modelFileName), [],
      'nothing of either download is left');
  } catch (error) {
    error.message += `\nmodel server: ${JSON.stringify(models.transfers)}`;
    error.message += started.map((app, i) => `\n--- output of instance ${i + 1} ---\n${app?.output()}`).join('');
    throw error;
  } finally {
    for (const app of started) {
      app.child.kill('SIGCONT');
      await app.close();
    }
    await models.close();
    await release.close();
    rmSync(home, { recursive: true, force: true });
  }
}

if (caseName === 'downloader-stopped') {
  await stoppedDownloader();
} else {
  const chosen = cases[caseName];
  if (!chosen) throw new Error(`unknown case ${caseName}`);
  await run(chosen);
}
console.log(`${caseName}: passed`);
