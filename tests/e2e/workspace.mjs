// End-to-end tests of the workspace page in the real application: files
// picked and dropped, converted by ffmpeg and transcribed by whisper.cpp with
// a generated model, cancellation, hostile file names, and a recording from
// the PulseAudio null source.
// Usage: node workspace.mjs <quorvel-binary> <model> <fixtures-folder> <case>
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { openWorkspace, prepareHome, withWorkspace as withWorkspaceOf } from './lib/workspace_home.mjs';
import { launch, rendererPids } from './lib/cdp.mjs';

const [appBinary, modelPath, fixtures, caseName] = process.argv.slice(2);

// What the generated model's planted transcript reads as, for any audio.
const transcript = 'Hello <b>world</b> & "friends". This is a test.';
const DONE = 'Transcription finished.';
const CANCELLED = 'Transcription cancelled.';
const RUN_TIMEOUT = 180000;

function withWorkspace(body) {
  return withWorkspaceOf(appBinary, modelPath, body);
}

// Records which parts of the page were ever shown, so that short phases
// (import progress, the overlay) are seen however fast they pass.
async function watchPhases(page) {
  await page.evaluate(`(() => {
    window.__seen = new Set();
    const look = () => {
      for (const [name, selector] of [['import', '.import-progress'], ['overlay', '.busy-overlay'],
          ['progress', '.overlay-progress'], ['cancel', '.cancel-button'], ['disabled', '#workspace-drop-zone.disabled']])
        if (document.querySelector(selector)) window.__seen.add(name);
    };
    new MutationObserver(look).observe(document.getElementById('app'), { subtree: true, childList: true, attributes: true, characterData: true });
  })()`);
  return async () => page.evaluate('[...window.__seen].sort()');
}

async function waitForStatus(page, expected) {
  try {
    await page.waitFor(`document.querySelector('.status-text')?.textContent === ${JSON.stringify(expected)}`, RUN_TIMEOUT);
  } catch {
    throw new Error(`the status shows ${JSON.stringify(await page.text('.status-text'))}, expected ${JSON.stringify(expected)}`);
  }
}

async function expectTranscriptShown(page) {
  assert.equal(await page.text('.transcript-text'), transcript);
  assert.equal(await page.evaluate(`document.querySelectorAll('#app b, #app script, #app img').length`), 0, 'markup stays text');
  assert.equal(await page.text('.transcript-status'), 'Unsaved changes');
  assert.ok(await page.evaluate(`!!document.querySelector('.player')`), 'the audio is loaded in the player');
}

// After a transcription the cache holds the converted audio only: the
// import copy is gone.
function expectOnlyConvertedAudio(platformCache) {
  const files = readdirSync(platformCache, { withFileTypes: true }).filter((e) => e.isFile()).map((e) => e.name);
  assert.equal(files.length, 1, `cache files: ${files}`);
  assert.match(files[0], /^converted-16k-[0-9a-f-]{36}\.wav$/);
}

// Drops the MP3 on the zone as the desktop would, and waits for its transcript.
async function dropAndTranscribe(page) {
  const bytes = readFileSync(join(fixtures, 'speech.mp3')).toString('base64');
  await page.evaluate(`(() => {
    const bytes = Uint8Array.from(atob(${JSON.stringify(bytes)}), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], 'dropped speech.mp3', { type: 'audio/mpeg' }));
    const zone = document.getElementById('workspace-drop-zone');
    const options = { bubbles: true, cancelable: true, dataTransfer: transfer };
    zone.dispatchEvent(new DragEvent('dragover', options));
    window.__highlighted = zone.classList.contains('drag-over');
    window.__dropAllowed = !zone.dispatchEvent(new DragEvent('drop', options));
  })()`);
  assert.equal(await page.evaluate('window.__highlighted'), true, 'the zone shows the drag');
  assert.equal(await page.evaluate('window.__dropAllowed'), true, 'the web view does not open the file');
  await waitForStatus(page, DONE);
  await expectTranscriptShown(page);
  assert.equal(await page.evaluate(`document.getElementById('workspace-drop-zone').classList.contains('drag-over')`), false);
}

async function pickAndTranscribe(file) {
  await withWorkspace(async (page, { platformCache }) => {
    const seen = await watchPhases(page);
    await page.setFiles('#workspace-file-input', [file]);
    await waitForStatus(page, DONE);
    await expectTranscriptShown(page);
    assert.deepEqual(await seen(), ['disabled', 'import', 'overlay', 'progress', 'cancel'].sort());
    expectOnlyConvertedAudio(platformCache);
    // The input was cleared, so the same file can be picked again.
    assert.equal(await page.evaluate(`document.getElementById('workspace-file-input').files.length`), 0);
  });
}

const cases = {
  async 'pick-wav'() {
    await pickAndTranscribe(join(fixtures, 'speech.wav'));
  },

  async 'pick-mp3'() {
    await pickAndTranscribe(join(fixtures, 'speech.mp3'));
  },

  // A file dropped on the drop zone reaches the page like a pick.
  async drop() {
    await withWorkspace(async (page, { platformCache }) => {
      await dropAndTranscribe(page);
      expectOnlyConvertedAudio(platformCache);
    });
  },

  // The drop zone still works after the page was reloaded in a new renderer.
  async 'drop-after-renderer-crash'() {
    await withWorkspace(async (page, { app }) => {
      const renderers = rendererPids(app.child.pid);
      assert.equal(renderers.length, 1, `one renderer process: ${renderers}`);
      process.kill(renderers[0], 'SIGKILL');
      const deadline = Date.now() + 30000;
      while (!/renderer process (crashed|was killed)/.test(app.output())) {
        if (Date.now() > deadline) throw new Error('the crash was not noticed');
        await sleep(50);
      }
      const reloaded = await app.reconnect();
      await reloaded.waitFor(`!!document.querySelector('#workspace-drop-zone')`, 30000);
      await dropAndTranscribe(reloaded);
    });
  },

  // A file chosen while another is still being copied is refused, and the
  // copy under way goes on reading its own file.
  async 'pick-while-importing'() {
    const folder = mkdtempSync(join(tmpdir(), 'quorvel-ws-big-'));
    try {
      const big = join(folder, 'not really audio.mp3');
      writeFileSync(big, Buffer.alloc(40 * 1024 * 1024, 7));
      await withWorkspace(async (page, { platformCache }) => {
        await page.setFiles('#workspace-file-input', [big]);
        await page.waitFor(`!!document.querySelector('.import-progress')`, 30000);
        await page.setFiles('#workspace-file-input', [join(fixtures, 'speech.wav')]);
        await page.waitFor(`document.querySelector('.status-text')?.textContent.startsWith('Transcription failed: ')`, RUN_TIMEOUT);
        const status = await page.text('.status-text');
        assert.match(status, /^Transcription failed: ffmpeg exited with code \d+\. Errors: /, status);
        assert.ok(await page.evaluate(`!document.querySelector('.dialog-backdrop')`));
        assert.deepEqual(readdirSync(platformCache).filter((name) => name !== 'Quorvel'), [], 'no copy or output is left');
      });
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  },

  // In the smallest window (720 x 540, the web view below the menu bar) the
  // overlay with its cancel button is in view when the button appears, and
  // the transcript's top when the run ends.
  async 'small-window'() {
    await withWorkspace(async (page) => {
      await page.send('Emulation.setDeviceMetricsOverride', { width: 720, height: 510, deviceScaleFactor: 1, mobile: false });
      await page.evaluate(`(() => {
        window.__inView = {};
        const seen = (name, element, whole) => {
          const box = element.getBoundingClientRect();
          window.__inView[name] ??= box.top >= 0 && (whole ? box.bottom : box.top + 20) <= innerHeight;
        };
        new MutationObserver(() => {
          const cancel = document.querySelector('.cancel-button');
          if (cancel) seen('cancel', cancel, true);
          const text = document.querySelector('.transcript-text');
          if (text && !document.querySelector('.busy-overlay')) seen('transcript', text, false);
        }).observe(document.getElementById('app'), { subtree: true, childList: true });
      })()`);
      await page.setFiles('#workspace-file-input', [join(fixtures, 'speech.wav')]);
      await waitForStatus(page, DONE);
      assert.deepEqual(await page.evaluate('window.__inView'), { cancel: true, transcript: true });
    });
  },

  // A cancelled run leaves no transcript and says so.
  async cancel() {
    await withWorkspace(async (page) => {
      await page.setFiles('#workspace-file-input', [join(fixtures, 'long-speech.wav')]);
      await page.waitFor(`!!document.querySelector('.cancel-button:not([disabled])')`, RUN_TIMEOUT);
      await page.click('.cancel-button');
      await waitForStatus(page, CANCELLED);
      assert.ok(await page.evaluate(`!document.querySelector('.transcript-text') && !!document.querySelector('.empty-state')`));
      assert.ok(await page.evaluate(`!document.querySelector('.busy-overlay')`));
      assert.equal(await page.text('.transcript-status'), 'No transcript yet');
    });
  },

  // Spaces, double quotes, a command substitution and a leading dash in the
  // name reach nobody as code or options.
  async 'hostile-name'() {
    const folder = mkdtempSync(join(tmpdir(), 'quorvel-ws-names-'));
    try {
      const name = `-i "quoted" $(touch pwned) <img src=x onerror=alert(1)>.wav`;
      const file = join(folder, name);
      copyFileSync(join(fixtures, 'speech.wav'), file);
      await withWorkspace(async (page, { home, platformCache }) => {
        await page.setFiles('#workspace-file-input', [file]);
        await waitForStatus(page, DONE);
        await expectTranscriptShown(page);
        expectOnlyConvertedAudio(platformCache);
        for (const place of [folder, home, platformCache, process.cwd()])
          assert.ok(!existsSync(join(place, 'pwned')), `no stray file in ${place}`);
      });
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  },

  // About two seconds from the PulseAudio null source, then its transcript.
  async record() {
    await withWorkspace(async (page) => {
      await page.click('button.record-button');
      await page.waitFor(`!!document.querySelector('button.record-button.recording')`, 30000);
      assert.equal(await page.text('.record-caption'), 'Stop recording');
      await sleep(2000);  // the length of the recording, not a synchronisation
      await page.click('button.record-button');
      await waitForStatus(page, DONE);
      await expectTranscriptShown(page);
      assert.equal(await page.text('.record-caption'), 'Record');
    });
  },
};

// Instances on one HOME: one keeps running with its transcript, one quits
// (SIGTERM, a normal end that asks nothing), one is killed. The quit one takes
// its audio with it; the next start cleans the killed one's and never touches
// the running one's.
cases['shared-home'] = async () => {
  const { home, env, platformCache } = prepareHome(modelPath);
  const records = join(platformCache, 'Quorvel', 'instances');
  const started = [];
  const start = async () => {
    const app = await launch(appBinary, { env });
    started.push(app);
    await openWorkspace(app.page);
    return app;
  };
  const converted = () => readdirSync(platformCache).filter((name) => name.startsWith('converted-16k-'));
  // Transcribes a file; the converted audio it made.
  const transcribe = async (app) => {
    const before = converted();
    await app.page.setFiles('#workspace-file-input', [join(fixtures, 'speech.wav')]);
    await waitForStatus(app.page, DONE);
    const made = converted().filter((name) => !before.includes(name));
    assert.equal(made.length, 1, `new converted files: ${made}`);
    return join(platformCache, made[0]);
  };
  const ended = (app) => new Promise((resolve) => {
    if (app.exited()) resolve(app.exited());
    else app.child.once('exit', (code, signal) => resolve({ code, signal }));
  });
  try {
    const running = await start();
    const runningRecord = join(records, readdirSync(records)[0]);
    const runningAudio = await transcribe(running);
    const quitting = await start();
    const quitAudio = await transcribe(quitting);
    const killed = await start();
    const killedAudio = await transcribe(killed);

    quitting.child.kill('SIGTERM');
    assert.deepEqual(await ended(quitting), { code: 0, signal: null });
    assert.equal(existsSync(quitAudio), false, 'the quit instance took its audio with it');
    killed.child.kill('SIGKILL');
    await ended(killed);
    assert.equal(existsSync(killedAudio), true, 'a killed instance cleans nothing');

    await start();
    assert.equal(existsSync(killedAudio), false, 'the next start cleaned the killed instance\'s audio');
    assert.equal(existsSync(runningAudio), true, 'the running instance\'s audio is untouched');
    assert.equal(existsSync(runningRecord), true, 'the running instance\'s record is untouched');
    assert.equal(readdirSync(records).length, 2, 'the records of the running instance and the last start');
    assert.deepEqual(converted(), [runningAudio.slice(platformCache.length + 1)]);
    assert.equal(await running.page.text('.transcript-text'), transcript);
  } catch (error) {
    error.message += started.map((app, i) => `\n--- output of instance ${i + 1} ---\n${app.output()}`).join('');
    throw error;
  } finally {
    for (const app of started) await app.close();
    rmSync(home, { recursive: true, force: true });
  }
};

const run = cases[caseName];
if (!run) throw new Error(`unknown case ${caseName}`);
await run();
console.log(`${caseName}: passed`);
