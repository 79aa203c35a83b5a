// The application's end-to-end setting: a loopback release service, a
// loopback model server, and a launch of the e2e application
// (quorvel_e2e_app) pointed at them with an isolated HOME.
//
//   const app = await launchToWorkspace(e2eBinary, { model: '/path/model.bin' });
//   ... app.page is on the workspace ...
//   await app.close();
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, copyFileSync, existsSync, linkSync, mkdirSync, openSync, statSync, truncateSync } from 'node:fs';
import { open } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { launch } from './cdp.mjs';

// The installed version of the build (CMake's project version).
export const installedVersion = '1.0.0';
export const modelFileName = 'ggml-small.bin';
export const modelMinimumBytes = 450_000_000;

// The application cache folder inside the isolated folders of a launch.
export function cacheFolder(folders) {
  return join(folders.XDG_CACHE_HOME, 'Quorvel', 'Quorvel');
}

export function listen(server) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${server.address().port}/`));
  });
}

export function closer(server) {
  return () => new Promise((resolve) => {
    server.closeAllConnections?.();
    server.close(() => resolve());
  });
}

// Answers every release request with one release, after `delayMs`:
// `version` equal to the installed version means "up to date", a greater
// one offers an update.
export async function startReleaseService({ version = installedVersion, release = {}, delayMs = 0 } = {}) {
  const requests = [];
  const server = createServer(async (request, response) => {
    requests.push(request.url);
    if (delayMs) await sleep(delayMs);
    const body = JSON.stringify({
      productCode: 'quorvel-desktop',
      productName: 'Quorvel',
      platform: 'linux-x64',
      platformName: 'Linux (x64)',
      channel: 'production',
      version,
      downloadUrl: `https://downloads.quorvel.example/quorvel-${version}.deb`,
      sourceType: 'direct',
      changelog: `What changed in ${version}.`,
      ...release,
    });
    response.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
    response.end(body);
  });
  const url = await listen(server);
  return { url, requests, close: closer(server) };
}

// Serves `size` zero bytes, or the bytes of `file`, at any address, with a
// Content-Length unless `chunked`, at most `bytesPerSecond` when given (so a
// test can act in the middle of a download). `pace(url)` may give a request
// a `bytesPerSecond` of its own and a `stallAt`: the byte count after which
// it sends nothing more and holds the connection open. `transfers` follows
// each request as { url, sent, size }.
export async function startModelServer({ size, file, bytesPerSecond, chunked = false, pace = () => ({}) } = {}) {
  size ??= file ? statSync(file).size : modelMinimumBytes;
  const zeros = Buffer.alloc(1 << 20);
  const requests = [];
  const transfers = [];
  const server = createServer(async (request, response) => {
    requests.push(request.url);
    const { bytesPerSecond: rate = bytesPerSecond, stallAt = Infinity } = pace(request.url);
    const transfer = { url: request.url, sent: 0, size };
    transfers.push(transfer);
    const closed = new Promise((resolve) => response.once('close', resolve));
    const source = file ? await open(file) : null;
    try {
      response.writeHead(200, chunked ? {} : { 'Content-Length': size });
      const started = Date.now();
      while (transfer.sent < size && !response.destroyed) {
        if (transfer.sent >= stallAt) {
          await closed;
          break;
        }
        const n = Math.min(zeros.length, size - transfer.sent, stallAt - transfer.sent);
        const piece = source ? (await source.read(Buffer.allocUnsafe(n), 0, n, transfer.sent)).buffer
          : zeros.subarray(0, n);
        if (!response.write(piece)) await Promise.race([new Promise((resolve) => response.once('drain', resolve)), closed]);
        transfer.sent += n;
        if (rate) {
          const due = started + (transfer.sent / rate) * 1000;
          if (due > Date.now()) await sleep(due - Date.now());
        }
      }
      response.end();
    } finally {
      await source?.close();
    }
  });
  const url = await listen(server);
  return { url: `${url}models/${modelFileName}`, requests, transfers, close: closer(server) };
}

const generator = fileURLToPath(new URL('../../../tools/generate_whisper_model.py', import.meta.url));

// A model whisper.cpp loads, of the bulky shape (above the start-up minimum),
// with every weight zero: a sparse file that takes no disk space, for cases
// that never transcribe with it.
export function sparseModel(folder) {
  const path = join(folder, 'sparse-model.bin');
  if (!existsSync(path)) execFileSync('python3', [generator, path, '--shape', 'bulky', '--sparse']);
  return path;
}

// A file of `size` zero bytes that takes no disk space: long enough for the
// start-up check, but nothing whisper.cpp loads.
export function zerosFile(folder, size) {
  const path = join(folder, `zeros-${size}.bin`);
  closeSync(openSync(path, 'w'));
  truncateSync(path, size);
  return path;
}

// Puts `file` at the model path (a hard link when it can, else a copy).
export function placeModel(folders, file) {
  const folder = cacheFolder(folders);
  mkdirSync(folder, { recursive: true });
  const target = join(folder, modelFileName);
  try {
    linkSync(file, target);
  } catch {
    copyFileSync(file, target);
  }
}

// Launches the e2e application pointed at `release` (an "up to date"
// service of its own when not given, closed with the application) and
// `modelServer`, with `model` placed in the cache first when given, and
// `args` for the binary, and `prepare(folders)` run last before the start.
// The result is cdp.mjs's application object plus `folders`.
export async function launchQuorvel(binary, { release, modelServer, model, env = {}, args = [], prepare } = {}) {
  const ownRelease = release ? null : await startReleaseService();
  release ??= ownRelease;
  let folders;
  let app;
  try {
    app = await launch(binary, {
      args,
      env: {
        QUORVEL_E2E_RELEASE_URL: release.url,
        // Nothing may reach the internet: an unset model server is an address that refuses.
        QUORVEL_E2E_MODEL_URL: modelServer?.url ?? 'http://127.0.0.1:9/',
        ...env,
      },
      prepare: (f) => {
        folders = f;
        if (model) placeModel(f, model);
        prepare?.(f);
      },
    });
  } catch (error) {
    await ownRelease?.close();
    throw error;
  }
  app.folders = folders;
  if (ownRelease) {
    const close = app.close;
    app.close = async () => { await close(); await ownRelease.close(); };
  }
  return app;
}

// The route and layout of the workspace are shown.
export function workspaceShown(page, timeoutMs = 60000) {
  return page.waitFor(`location.pathname === '/workspace' && !!document.querySelector('[data-main-layout]')`, timeoutMs);
}

// launchQuorvel, then waits until the workspace is shown.
export async function launchToWorkspace(binary, options) {
  const app = await launchQuorvel(binary, options);
  try {
    await workspaceShown(app.page);
  } catch (error) {
    const log = app.output();
    await app.close();
    throw new Error(`${error.message}\n--- application output ---\n${log}`);
  }
  return app;
}

// Picks `file` in the workspace's file input once the page has wired it and
// waits until the run ends, which must have finished: a failed run fails the
// caller at once, with its text.
export async function transcribeFile(page, file, timeoutMs) {
  await page.waitFor(`document.body.hasAttribute('data-drop-zone-wired')`, 30000);
  await page.setFiles('#workspace-file-input', [file]);
  await page.waitFor(`/^Transcription (finished|failed)/.test(document.querySelector('.status-text')?.textContent)`, timeoutMs);
  assert.equal(await page.text('.status-text'), 'Transcription finished.');
}
