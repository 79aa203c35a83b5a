// End-to-end tests of the start-up page and the Updates page in the real
// application, against a loopback release service and model server.
// Usage: node startup.mjs <quorvel-e2e-app-binary> <case> <model> <speech.wav>
// (<model>: a generated model that transcribes <speech.wav>.)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer as createHttpsServer } from 'node:https';
import { createServer } from 'node:http';
import {
  chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync,
  truncateSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { withOutput } from './lib/cdp.mjs';
import { until } from './lib/desktop.mjs';
import { assertIconsDraw } from './lib/icons.mjs';
import {
  cacheFolder, closer, launchQuorvel, listen, modelFileName, sparseModel, startModelServer, startReleaseService,
  transcribeFile, workspaceShown, zerosFile,
} from './lib/quorvel.mjs';

// The web view reads a picked file only by a path without "..".
const [binary, caseName, modelFixture, speechFixture] = process.argv.slice(2).map((arg, i) => (i === 1 ? arg : resolve(arg)));

const status = 'div.startup-status';

// Runs `body` with the services it asks for, closing everything afterwards.
async function withServices(body) {
  const closers = [];
  const scratch = mkdtempSync(join(tmpdir(), 'quorvel-e2e-startup-'));
  const services = {
    scratch,
    // Runs `close` with the rest, in reverse order.
    defer(close) { closers.push(close); },
    async release(options) { const s = await startReleaseService(options); closers.push(s.close); return s; },
    async modelServer(options) { const s = await startModelServer(options); closers.push(s.close); return s; },
    // `program` runs instead of the binary, which it is given among `options.args`.
    async launch(options, program = binary) { const app = await launchQuorvel(program, options); closers.push(app.close); return app; },
  };
  try {
    await body(services);
  } finally {
    for (const close of closers.reverse()) await close().catch(() => {});
    rmSync(scratch, { recursive: true, force: true });
  }
}

function modelPath(app) { return join(cacheFolder(app.folders), modelFileName); }

const cases = {
  // A new user: the check says "up to date", the model is downloaded with a
  // visible percentage and the workspace opens.
  async 'first-launch'() {
    await withServices(async ({ scratch, release, modelServer, launch }) => {
      const releaseService = await release();
      const served = sparseModel(scratch);
      const models = await modelServer({ file: served, bytesPerSecond: 300_000_000 });
      const app = await launch({ release: releaseService, modelServer: models });
      await app.page.waitFor(`/^Downloading the speech model: \\d+% done$/.test(document.querySelector('${status}')?.textContent ?? '')`, 30000);
      await assertIconsDraw(app.page, 'start-up page', []);
      await workspaceShown(app.page, 120000);
      assert.equal(statSync(modelPath(app)).size, statSync(served).size);
      assert.equal((statSync(modelPath(app)).mode & 0o777), 0o644);
      assert.deepEqual(readdirSync(cacheFolder(app.folders)).filter((name) => name.startsWith(modelFileName)), [modelFileName],
        'no temporary file is left');
      assert.equal(releaseService.requests.length, 1);
      assert.match(releaseService.requests[0], /^\/api\/v1\/releases\/quorvel-desktop\/latest\?platform=/);
      assert.equal(models.requests.length, 1);
    });
  },

  // A newer release stops the start-up page with its version, notes and link;
  // the link goes to the launcher, and continuing without updating opens
  // the workspace.
  async 'update-offered'() {
    await withServices(async ({ scratch, release, launch }) => {
      const releaseService = await release({ version: '9.9.9' });
      const app = await launch({ release: releaseService, model: sparseModel(scratch) });
      await app.page.waitFor(`!!document.querySelector('section.release-panel')`, 30000);
      const panel = await app.page.evaluate(`document.querySelector('section.release-panel').innerText`);
      assert.match(panel, /New version\s+9\.9\.9/);
      assert.match(panel, /What changed in 9\.9\.9\./);
      await assertIconsDraw(app.page, 'start-up release panel', ['.release-mark']);
      await app.page.click('section.release-panel button.primary');
      await app.waitForOutput('launcher opened https://downloads.quorvel.example/quorvel-9.9.9.deb');
      await app.page.click('section.release-panel button.secondary');
      await workspaceShown(app.page);
      assert.equal(releaseService.requests.length, 1);
    });
  },

  // The menu's update command shows the Updates page with a fresh check,
  // and its return button goes back to the workspace.
  async 'updates-menu'() {
    await withServices(async ({ scratch, release, launch }) => {
      const fifo = join(scratch, 'menu');
      execFileSync('mkfifo', [fifo]);
      const releaseService = await release();
      const app = await launch({ release: releaseService, model: sparseModel(scratch), env: { QUORVEL_E2E_MENU_FIFO: fifo } });
      await workspaceShown(app.page);
      assert.equal(releaseService.requests.length, 1);
      writeFileSync(fifo, 'quorvel.action.check-for-updates\n');
      await app.page.waitFor(`location.pathname === '/updates' && !!document.querySelector('[data-main-layout] section.release-panel')`, 30000);
      assert.equal(releaseService.requests.length, 2, 'a fresh check');
      await assertIconsDraw(app.page, 'Updates page', ['.release-mark']);
      await app.page.click('button[data-action=return]');
      await workspaceShown(app.page);
    });
  },

  // Every normal end in the middle of a download, the menu's Quit and the
  // termination signals (a closed terminal's SIGHUP too), removes the
  // partial file.
  ...Object.fromEntries([
    ['quit-during-download', (app, fifo) => writeFileSync(fifo, 'action.quit\n')],
    ['sigterm-during-download', (app) => app.child.kill('SIGTERM')],
    ['sigint-during-download', (app) => app.child.kill('SIGINT')],
    ['sighup-during-download', (app) => app.child.kill('SIGHUP')],
  ].map(([name, end]) => [name, async () => {
    await withServices(async ({ scratch, release, modelServer, launch }) => {
      const fifo = join(scratch, 'menu');
      execFileSync('mkfifo', [fifo]);
      const releaseService = await release();
      const slow = await modelServer({ bytesPerSecond: 20_000_000 });
      const app = await launch({ release: releaseService, modelServer: slow, env: { QUORVEL_E2E_MENU_FIFO: fifo } });
      await app.page.waitFor(`/: ([1-9]\\d*)% done$/.test(document.querySelector('${status}')?.textContent ?? '')`, 60000);
      const folder = cacheFolder(app.folders);
      assert.ok(readdirSync(folder).some((name) => name.startsWith(`${modelFileName}.`)), 'a partial download');
      end(app, fifo);
      await withOutput(app, async () => {
        assert.deepEqual(await until('the application to end', () => app.exited(), 30000), { code: 0, signal: null });
      });
      assert.deepEqual(readdirSync(folder).filter((name) => name.startsWith(modelFileName)), [], 'nothing of the model is left');
    });
  }])),

  // Started with SIGHUP ignored, as nohup starts it, it outlives its terminal.
  async 'sighup-under-nohup'() {
    await withServices(async ({ scratch, defer, release }) => {
      const app = await launchQuorvel('/bin/bash', {
        args: ['-c', 'trap "" HUP; exec "$0"', binary], release: await release(), model: sparseModel(scratch),
      });
      defer(app.close);
      await workspaceShown(app.page);
      app.child.kill('SIGHUP');
      await sleep(1000);
      assert.equal(app.exited(), null, 'the application still runs');
      const exited = new Promise((resolve) => app.child.once('exit', (code, signal) => resolve({ code, signal })));
      app.child.kill('SIGTERM');
      assert.deepEqual(await exited, { code: 0, signal: null });
    });
  },

  // Killing the application in the middle of a download leaves nothing at
  // the model path (the next start-up removes the partial file).
  async 'killed-download'() {
    await withServices(async ({ release, modelServer, launch }) => {
      const releaseService = await release();
      const slow = await modelServer({ bytesPerSecond: 20_000_000 });
      const app = await launch({ release: releaseService, modelServer: slow });
      await app.page.waitFor(`/: ([1-9]\\d*)% done$/.test(document.querySelector('${status}')?.textContent ?? '')`, 60000);
      const folder = cacheFolder(app.folders);
      app.child.kill('SIGKILL');
      await new Promise((resolve) => app.child.once('exit', resolve));
      assert.equal(existsSync(join(folder, modelFileName)), false, 'no file at the model path');
      assert.ok(readdirSync(folder).some((name) => name.startsWith(modelFileName)), 'the partial download was under another name');
    });
  },
};

// A cache folder that cannot be made: the application starts all the same,
// the start-up page says why the model cannot be provided, and the one
// warning that the run's cache files go unrecorded names the cause.
// `cacheHome(scratch, defer)` gives the XDG cache folder to start with;
// `cause` and `recordCause` are the reasons the page and the warning give.
async function cacheFolderCannotBeMade(cacheHome, cause, recordCause = cause) {
  await withServices(async ({ scratch, defer, release, modelServer, launch }) => {
    const models = await modelServer();
    const app = await launch({
      release: await release(), modelServer: models, env: { XDG_CACHE_HOME: cacheHome(scratch, defer) },
    });
    await withOutput(app, async () => {
      const failed = `document.querySelector('${status}')?.textContent.startsWith('Quorvel could not start: ')`;
      await app.page.waitFor(`${failed} && !document.querySelector('${status} .spinner')`, 30000);
      assert.match(await app.page.text(status),
        new RegExp(`^Quorvel could not start: Cannot create the folder \\S+/Quorvel/Quorvel: ${cause}$`));
      await sleep(1000);
      assert.equal(app.exited(), null, 'the application still runs');
      const warnings = app.output().split('\n').filter((line) => line.includes('will not be cleaned up'));
      assert.equal(warnings.length, 1, 'one warning about the cache files');
      assert.match(warnings[0], new RegExp(`^quorvel\\.workspace: .*/Quorvel/Quorvel/instances: ${recordCause}$`));
      assert.equal(models.requests.length, 0);
    });
  });
}

// Exit code for a case this machine cannot run (CTest's SKIP_RETURN_CODE).
const skipped = 77;

cases['cache-folder-is-a-file'] = () => cacheFolderCannotBeMade((scratch) => {
  const cache = join(scratch, 'cache');
  mkdirSync(join(cache, 'Quorvel'), { recursive: true });
  writeFileSync(join(cache, 'Quorvel', 'Quorvel'), 'a file where the folder should be');
  return cache;
}, 'File exists', 'Not a directory');

// Root ignores file modes: only a read-only mount makes a folder unwritable.
// Returns the unmount.
function mountReadOnlyTmpfs(folder) {
  mkdirSync(folder, { recursive: true });
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', folder], { stdio: 'pipe' });
  const unmount = async () => execFileSync('umount', ['-l', folder]);
  try {
    execFileSync('mount', ['-o', 'remount,ro', folder], { stdio: 'pipe' });
  } catch (error) {
    unmount();
    throw error;
  }
  return unmount;
}

cases['cache-folder-read-only'] = async () => {
  const probe = mkdtempSync(join(tmpdir(), 'quorvel-e2e-mount-'));
  let refused;
  try {
    await mountReadOnlyTmpfs(probe)();
  } catch (error) {
    refused = error.stderr?.toString().trim() || error.message;
  } finally {
    rmSync(probe, { recursive: true, force: true });
  }
  if (refused) {
    console.log(`skipped: no read-only mount here (${refused})`);
    process.exit(skipped);
  }
  await cacheFolderCannotBeMade((scratch, defer) => {
    const cache = join(scratch, 'read-only');
    defer(mountReadOnlyTmpfs(cache));
    return cache;
  }, 'Read-only file system');
};

// The start-up page's text once its start has stopped with a failure.
async function failure(app, timeoutMs = 60000) {
  await app.page.waitFor(`document.querySelector('${status}')?.textContent.startsWith('Quorvel could not start: ') &&
    !document.querySelector('${status} .spinner')`, timeoutMs);
  return app.page.text(status);
}

// A model whisper.cpp cannot load at the model path, long enough for the
// size check: put away at the first start and replaced by one download,
// with which the workspace transcribes.
for (const [name, damaged] of [
  ['cut-model', (scratch) => {
    const cut = join(scratch, 'cut.bin');
    copyFileSync(modelFixture, cut);
    truncateSync(cut, 470_000_000);
    return cut;
  }],
  ['zeros-model', (scratch) => zerosFile(scratch, statSync(modelFixture).size)],
]) {
  cases[name] = () => withServices(async ({ scratch, release, modelServer, launch }) => {
    const models = await modelServer({ file: modelFixture, bytesPerSecond: 100_000_000 });
    const placed = damaged(scratch);
    const app = await launch({ release: await release(), modelServer: models, model: placed });
    await withOutput(app, async () => {
      await app.page.waitFor(`!!document.querySelector('p.startup-reason')?.textContent.startsWith('The speech model in place could not be loaded, so it is downloaded again.')`, 60000);
      await workspaceShown(app.page, 180000);
      assert.equal(models.requests.length, 1);
      assert.equal(statSync(modelPath(app)).size, statSync(modelFixture).size);
      assert.equal(statSync(`${modelPath(app)}.unusable`).size, statSync(placed).size, 'the damaged file is kept aside');
      await transcribeFile(app.page, speechFixture, 180000);
    });
  });
}

// A server that sends 95 % of the model without a length and ends cleanly:
// the bytes received show, and what arrived never takes the model's name.
cases['unframed-95-percent'] = () => withServices(async ({ release, modelServer, launch }) => {
  const models = await modelServer({ file: modelFixture, size: Math.floor(statSync(modelFixture).size * 0.95), chunked: true });
  const app = await launch({ release: await release(), modelServer: models });
  await withOutput(app, async () => {
    await app.page.waitFor(`/^Downloading the speech model: [1-9]\\d* MB received$/.test(document.querySelector('${status}')?.textContent ?? '')`, 60000);
    assert.equal(await failure(app, 180000), 'Quorvel could not start: The model server sent no length, and what ' +
      'arrived is not a speech model that loads: the download may have broken off early.');
    assert.deepEqual(readdirSync(cacheFolder(app.folders)).filter((name) => name.startsWith(modelFileName)), [],
      'nothing takes the model\'s name, and nothing is left');
  });
});

// Redirects the model download is not led by: each says why.
async function unfollowedRedirect(startServer, expected) {
  await withServices(async ({ scratch, defer, release, launch }) => {
    const server = await startServer(scratch);
    defer(server.close);
    const app = await launch({ release: await release(), modelServer: server, env: server.env });
    await withOutput(app, async () => {
      assert.equal(await failure(app), `Quorvel could not start: The model server answered with a redirect (status 302) that is not followed: ${expected}`);
      assert.equal(existsSync(modelPath(app)), false);
    });
  });
}

cases['redirect-loop'] = () => unfollowedRedirect(async () => {
  const server = createServer((request, response) => {
    response.writeHead(302, { Location: request.url, 'Content-Length': 0 });
    response.end();
  });
  return { url: `${await listen(server)}${modelFileName}`, close: closer(server) };
}, 'it comes after 50 redirects in a row, the most that are followed.');

cases['redirect-to-http'] = () => unfollowedRedirect(async (scratch) => {
  const key = join(scratch, 'key.pem');
  const certificate = join(scratch, 'certificate.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', certificate],
  { stdio: 'pipe' });
  const server = createHttpsServer({ key: readFileSync(key), cert: readFileSync(certificate) }, (request, response) => {
    response.writeHead(302, { Location: `http://127.0.0.1:9/${modelFileName}`, 'Content-Length': 0 });
    response.end();
  });
  const url = (await listen(server)).replace('http:', 'https:');
  return { url: `${url}${modelFileName}`, close: closer(server), env: { QUORVEL_E2E_MODEL_CA: certificate } };
}, `it leads from a secure https address to the insecure http://127.0.0.1:9/${modelFileName}.`);

// Whether this machine lets the test mount; exits as skipped when it does not.
function requireMounts() {
  const probe = mkdtempSync(join(tmpdir(), 'quorvel-e2e-mount-'));
  let refused;
  try {
    execFileSync('mount', ['--bind', probe, probe], { stdio: 'pipe' });
    execFileSync('umount', [probe]);
  } catch (error) {
    refused = error.stderr?.toString().trim() || error.message;
  } finally {
    rmSync(probe, { recursive: true, force: true });
  }
  if (refused) {
    console.log(`skipped: no mount here (${refused})`);
    process.exit(skipped);
  }
}

// The application cache folder on a read-only disk, holding a complete model
// of mode 0644: the workspace opens and transcribes with it (imports and
// conversions go to the platform cache folder above it).
cases['read-only-cache'] = async () => {
  requireMounts();
  await withServices(async ({ defer, release, launch }) => {
    const app = await launch({
      release: await release(),
      model: modelFixture,
      prepare: (folders) => {
        const folder = cacheFolder(folders);
        chmodSync(join(folder, modelFileName), 0o644);
        execFileSync('mount', ['--bind', folder, folder]);
        defer(async () => execFileSync('umount', ['-l', folder]));
        execFileSync('mount', ['-o', 'remount,ro,bind', folder]);
      },
    });
    await withOutput(app, async () => {
      await workspaceShown(app.page, 120000);
      await transcribeFile(app.page, speechFixture, 180000);
    });
  });
};

// An ordinary user whose cache holds a complete model of mode 0644 that
// belongs to root, as after one `sudo -E quorvel`: the workspace opens and
// transcribes with it. Skipped where no such user can be made.
const ordinaryUser = 'quorvel-e2e';

function requireOrdinaryUser() {
  try {
    execFileSync('id', [ordinaryUser], { stdio: 'pipe' });
  } catch {
    try {
      execFileSync('useradd', ['--no-create-home', '--shell', '/usr/sbin/nologin', ordinaryUser], { stdio: 'pipe' });
    } catch (error) {
      console.log(`skipped: no ordinary user here (${error.stderr?.toString().trim() || error.message})`);
      process.exit(skipped);
    }
  }
}

cases['model-of-another-user'] = async () => {
  requireOrdinaryUser();
  await withServices(async ({ launch }) => {
    const app = await launch({
      // Every file the application makes is the user's; the model stays root's.
      args: ['--reuid', ordinaryUser, '--regid', ordinaryUser, '--clear-groups', '--', binary],
      model: modelFixture,
      prepare: (folders) => {
        chmodSync(join(cacheFolder(folders), modelFileName), 0o644);
        execFileSync('find', [folders.HOME, '!', '-name', modelFileName, '-exec', 'chown', `${ordinaryUser}:`, '{}', '+']);
      },
    }, '/usr/bin/setpriv');
    await withOutput(app, async () => {
      assert.equal(statSync(modelPath(app)).uid, 0, 'the model is root\'s');
      await workspaceShown(app.page, 120000);
      await transcribeFile(app.page, speechFixture, 180000);
    });
  });
};

const run = cases[caseName];
if (!run) throw new Error(`unknown case ${caseName}`);
await run();
console.log(`${caseName}: passed`);
