// The application as a screen reader sees it: under a private X server and
// a private D-Bus session with the AT-SPI registry (a screen reader's
// presence announced on it), the accessibility tree of the running
// application holds one window, its menus, and the workspace's buttons,
// fields and status line with their names.
// Usage: node accessibility.mjs <quorvel-e2e-app-binary>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchToWorkspace, sparseModel } from './lib/quorvel.mjs';
import { startXServer } from './lib/xserver.mjs';

const [appBinary] = process.argv.slice(2);
const treeScript = join(dirname(fileURLToPath(import.meta.url)), 'lib', 'atspi_tree.py');

// A session bus of our own; the AT-SPI bus starts on it when first asked.
function startSessionBus() {
  const out = execFileSync('dbus-launch', ['--sh-syntax'], { encoding: 'utf8' });
  const address = /DBUS_SESSION_BUS_ADDRESS='([^']+)'/.exec(out)[1];
  const pid = Number(/DBUS_SESSION_BUS_PID=(\d+)/.exec(out)[1]);
  return { env: { DBUS_SESSION_BUS_ADDRESS: address }, close: () => process.kill(pid, 'SIGTERM') };
}

// Every node of the tree, depth first, with its path of roles.
function* walk(nodes, path = []) {
  for (const node of nodes) {
    yield { ...node, path };
    yield* walk(node.children, [...path, node.role]);
  }
}

const x = await startXServer();
const bus = startSessionBus();
const scratch = mkdtempSync(join(tmpdir(), 'quorvel-model-'));
let app;
try {
  const env = { ...process.env, ...bus.env, DISPLAY: x.display };
  // What a screen reader does when it starts: tells applications to expose their tree.
  execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.a11y.Bus', '/org/a11y/bus',
    'org.freedesktop.DBus.Properties.Set', 'string:org.a11y.Status', 'string:IsEnabled', 'variant:boolean:true'], { env });
  app = await launchToWorkspace(appBinary, { model: sparseModel(scratch), env: { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display, ...bus.env } });
  // Debian's Python, whose packages hold the AT-SPI bindings (python3-pyatspi).
  const tree = () => JSON.parse(execFileSync('/usr/bin/python3', [treeScript, 'Quorvel'], { env, encoding: 'utf8', timeout: 60000 }));
  const named = (nodes, role, name) => nodes.find((n) => n.role === role && n.name === name);
  let top = null;
  let nodes = [];
  const deadline = Date.now() + 60000;
  while (!named(nodes, 'push button', 'Record')) {
    if (Date.now() > deadline) assert.fail(`no workspace in the tree:\n${JSON.stringify(top, null, 1).slice(0, 4000)}`);
    await sleep(500);
    top = tree();
    nodes = top ? [...walk(top)] : [];
  }

  // One window: nothing else of the application's is listed beside it.
  assert.deepEqual(top.map((n) => `${n.role}: ${n.name}`), ['frame: Quorvel']);
  const menus = nodes.filter((n) => n.role === 'menu item' && n.path.at(-1) === 'menu bar').map((n) => n.name);
  assert.deepEqual(menus, ['Quorvel', 'Help']);
  const page = nodes.find((n) => n.role === 'document web');
  assert.ok(page && page.children.length > 0, 'the page has content');
  const controls = [['push button', 'Choose an audio or video file'], ['push button', 'Record'], ['check box', 'Paragraphs'],
    ['check box', 'Time ranges'], ['text', 'Prompt (names, terms, spelling hints)']];
  for (const [role, name] of controls)
    assert.ok(named(nodes, role, name) && named(nodes, role, name).path.includes('document web'), `${role} "${name}" in the page`);
  // The status line, by the text it shows before anything happened.
  const status = nodes.find((n) => n.children.some((c) => c.name === 'Pick or drop an audio file, or record the microphone.'));
  assert.ok(status && status.path.includes('document web'), 'the status line in the page');
} finally {
  await app?.close();
  bus.close();
  await x.close();
  rmSync(scratch, { recursive: true, force: true });
}
console.log('accessibility: passed');
