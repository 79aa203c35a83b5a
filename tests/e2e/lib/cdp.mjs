// A small Chrome DevTools Protocol driver for the application's web view:
// starts the application offscreen with remote debugging on a free loopback
// port and isolated HOME/XDG folders, connects to its page target, and offers
// the few actions the tests need. Chromium 102 speaks protocol 1.3.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import WebSocket from 'ws';

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// One check may not outlast this: a call the busy application never
// answers counts as a failed try, and the next try goes out.
const checkTimeoutMs = 5000;

async function until(what, check, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await Promise.race([
        check(),
        sleep(checkTimeoutMs, undefined, { ref: false }).then(() => { throw new Error(`no answer within ${checkTimeoutMs} ms`); }),
      ]);
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ''}`);
    await sleep(50);
  }
}

// A call whose answer was lost with the connection: the application ended
// or dropped it before it answered.
export class ConnectionClosed extends Error {}

// No protocol call may take longer: one the application never answers
// fails, naming its method, instead of holding the test until its time-out.
const callTimeoutMs = 30000;

export class Page {
  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    socket.on('message', (data) => {
      const message = JSON.parse(data.toString());
      const waiter = message.id !== undefined && this.pending.get(message.id);
      if (!waiter) return;
      this.settle(message.id);
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
    });
    // An answer lost with the connection never comes.
    socket.on('close', (code) => {
      for (const [id, waiter] of this.pending) {
        this.settle(id);
        waiter.reject(new ConnectionClosed(`${waiter.method}: the connection closed (${code}) before the answer`));
      }
    });
  }

  settle(id) {
    clearTimeout(this.pending.get(id).timer);
    this.pending.delete(id);
  }

  send(method, params = {}, timeoutMs = callTimeoutMs) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.settle(id);
        reject(new Error(`${method}: no answer within ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending.set(id, { resolve, reject, method, timer });
      this.socket.send(JSON.stringify({ id, method, params }), (error) => {
        if (!error || !this.pending.has(id)) return;
        this.settle(id);
        reject(new ConnectionClosed(`${method}: ${error.message}`));
      });
    });
  }

  // Evaluates an expression in the page and returns its value.
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression,
      returnByValue: true,
      awaitPromise: true,
    });
    if (exceptionDetails) throw new Error(`evaluate failed: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  waitFor(expression, timeoutMs = 10000) {
    return until(expression, () => this.evaluate(expression), timeoutMs);
  }

  text(selector) {
    return this.evaluate(`document.querySelector(${JSON.stringify(selector)})?.textContent`);
  }

  async waitForText(selector, expected, timeoutMs = 10000) {
    const expression = `document.querySelector(${JSON.stringify(selector)})?.textContent === ${JSON.stringify(expected)}`;
    try {
      await this.waitFor(expression, timeoutMs);
    } catch {
      throw new Error(`${selector} shows ${JSON.stringify(await this.text(selector))}, expected ${JSON.stringify(expected)}`);
    }
  }

  // A real mouse click at the element's centre.
  async click(selector) {
    const box = await this.evaluate(`(() => {
      const element = document.querySelector(${JSON.stringify(selector)});
      if (!element) return null;
      element.scrollIntoView({ block: 'center' });
      const r = element.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    })()`);
    if (!box) throw new Error(`no element ${selector}`);
    for (const type of ['mousePressed', 'mouseReleased'])
      await this.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
  }

  async focus(selector) {
    await this.evaluate(`document.querySelector(${JSON.stringify(selector)}).focus()`);
  }

  // Types text key by key (real key events, as a user would).
  async type(text) {
    for (const char of text) {
      await this.send('Input.dispatchKeyEvent', { type: 'keyDown', text: char, key: char, unmodifiedText: char });
      await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key: char });
    }
  }

  async press(key, code = key, keyCode = 0) {
    await this.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key, code, windowsVirtualKeyCode: keyCode });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode });
  }

  // The input is found by a script object, not by the DOM domain's node ids:
  // those went stale now and then between the two calls that find a node.
  async setFiles(selector, files) {
    const { result } = await this.send('Runtime.evaluate', { expression: `document.querySelector(${JSON.stringify(selector)})` });
    if (!result.objectId) throw new Error(`no element ${selector}`);
    try {
      await this.send('DOM.setFileInputFiles', { objectId: result.objectId, files });
    } finally {
      await this.send('Runtime.releaseObject', { objectId: result.objectId });
    }
  }
}

// The application's process and its descendants, each as { pid, parent,
// type }: the type is Chromium's --type switch, 'app' for the application
// itself and 'other' for a process without one.
export function processTree(root) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // The process ended while we looked.
    }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) if (tree.has(parent) && !tree.has(pid)) { tree.add(pid); grew = true; }
  }
  return [...tree].map((pid) => {
    let type = pid === root ? 'app' : 'other';
    try { type = /--type=([\w-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'))?.[1] ?? type; } catch { /* gone */ }
    return { pid, parent: parents.get(pid), type };
  });
}

// The pids of the web view's renderer processes. Started directly, they say
// --type=renderer; forked from a zygote (with the sandbox on), they carry the
// zygote's command line and are its children.
export function rendererPids(pid) {
  const tree = processTree(pid);
  const parentOf = new Map(tree.map((process) => [process.pid, process.parent]));
  return tree
    .filter(({ parent, type }) => (type === 'renderer' && parent === pid) || (type === 'zygote' && parentOf.get(parent) === pid))
    .map((process) => process.pid);
}

// A fresh HOME with its XDG folders, as a user's login gives them; the
// caller removes `home`.
export function isolatedHome() {
  const home = mkdtempSync(join(tmpdir(), 'quorvel-e2e-'));
  const folders = { HOME: home };
  for (const [name, folder] of [['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache'], ['XDG_DATA_HOME', 'data'], ['XDG_RUNTIME_DIR', 'runtime']]) {
    folders[name] = join(home, folder);
    mkdirSync(folders[name], { recursive: true, mode: 0o700 });
  }
  return { home, folders };
}

// Connects to the page target and waits until the UI has rendered.
async function connectPage(port, exited) {
  const target = await until('the page target', async () => {
    if (exited()) throw new Error(`the application exited early (${JSON.stringify(exited())})`);
    const response = await fetch(`http://127.0.0.1:${port}/json/list`, { signal: AbortSignal.timeout(checkTimeoutMs) });
    const targets = await response.json();
    return targets.find((t) => t.type === 'page' && t.webSocketDebuggerUrl);
  }, 30000);
  const socket = new WebSocket(target.webSocketDebuggerUrl, { perMessageDeflate: false, handshakeTimeout: callTimeoutMs });
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  const page = new Page(socket);
  await page.waitFor(`!!document.querySelector('#app[data-quorvel-ready]')`, 30000);
  return page;
}

// Runs `body`, adding the application's output to its failure.
export async function withOutput(app, body) {
  try {
    return await body();
  } catch (error) {
    error.message += `\n--- application output ---\n${app.output()}`;
    throw error;
  }
}

// Starts the application and connects to its page once the UI has rendered.
// `prepare(folders)` runs before the start with the isolated folders
// ({ home, XDG_CACHE_HOME, ... }), e.g. to place files in the cache.
export async function launch(binary, options = {}) {
  // The free port may be taken by another process before the application
  // binds it: then it starts again on another.
  for (let attempt = 1; ; attempt++) {
    try {
      return await launchOnce(binary, options);
    } catch (error) {
      if (attempt === 3 || !(error instanceof DebuggingPortTaken)) throw error;
    }
  }
}

class DebuggingPortTaken extends Error {}

async function launchOnce(binary, { env = {}, args = [], prepare } = {}) {
  const port = await freePort();
  const { home, folders } = isolatedHome();
  if (prepare) await prepare({ home, ...folders });
  const spawnedAt = performance.timeOrigin + performance.now();
  const child = spawn(binary, args, {
    env: {
      ...process.env,
      ...folders,
      QT_QPA_PLATFORM: 'offscreen',
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`,
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const output = [];
  child.stdout.on('data', (d) => output.push(d.toString()));
  child.stderr.on('data', (d) => output.push(d.toString()));
  let exited = null;
  child.on('exit', (code, signal) => { exited = { code, signal }; });

  const app = {
    child,
    // When the process was started (ms since the epoch, as Date.now).
    spawnedAt,
    home,
    output: () => output.join(''),
    waitForOutput: (text, timeoutMs = 30000) =>
      until(`"${text}" in the output`, () => output.join('').includes(text), timeoutMs),
    exited: () => exited,
    page: null,
    async close() {
      if (app.page) app.page.socket.close();
      if (!exited) {
        child.kill('SIGTERM');
        await until('the application to exit', () => exited, 10000).catch(() => child.kill('SIGKILL'));
      }
      rmSync(home, { recursive: true, force: true });
    },
  };
  // After the page's renderer was replaced, the old connection may be gone.
  app.reconnect = async () => {
    app.page.socket.close();
    app.page = null;
    app.page = await connectPage(port, () => exited);
    return app.page;
  };
  try {
    await debuggingServer(app, port);
    app.page = await connectPage(port, () => exited);
  } catch (error) {
    const log = app.output();
    await app.close();
    const Failure = error instanceof DebuggingPortTaken ? DebuggingPortTaken : Error;
    throw new Failure(`${error.message}\n--- application output ---\n${log}`);
  }
  return app;
}

// Waits until the application's own debugging server listens on `port`: on
// a port another process took, the page found there would be another's.
async function debuggingServer(app, port) {
  const deadline = Date.now() + 30000;
  for (;;) {
    const log = app.output();
    if (log.includes(`DevTools listening on ws://127.0.0.1:${port}/`)) return;
    if (log.includes('Cannot start http server for devtools')) throw new DebuggingPortTaken(`port ${port} was taken`);
    if (app.exited()) throw new Error(`the application exited early (${JSON.stringify(app.exited())})`);
    if (Date.now() > deadline) throw new Error(`no debugging server on port ${port}`);
    await sleep(50);
  }
}
