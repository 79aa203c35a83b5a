// End-to-end tests of the application as a desktop window under a real X
// server (Xvfb), for what the offscreen platform cannot show: Qt's own menus
// and their keys, the Quit shortcut, the frames on screen at start, what
// shows where the page paints nothing, a quiet standard error, the page back
// on screen after its renderer was killed, and the question before an unsaved
// transcript is quit, also when the edit is still in its box.
// Usage: node desktop.mjs <binary> <case> [<model> <speech>], the binary being
// the shipped application, or the e2e one (quorvel_e2e_app) for quiet-start,
// renderer-crash, menu-keys, model-start-frames, unsaved-quit and
// typed-edit-quit, which need the loopback release service;
// model-start-frames needs a real model, unsaved-quit and typed-edit-quit a
// model and a speech file.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { ConnectionClosed, isolatedHome, launch, processTree, rendererPids } from './lib/cdp.mjs';
import { launchToWorkspace, placeModel, sparseModel, startReleaseService, transcribeFile } from './lib/quorvel.mjs';
import { contrast, luminance } from './lib/contrast.mjs';
import { focusPage, onX, page, pageInk, pageOnScreen, same, sampled, until, white, window, windowShot, withXServer } from './lib/desktop.mjs';
import { processDump } from './lib/process_dump.mjs';
import { Image } from './lib/xserver.mjs';

const [appBinary, caseName, modelFile, speechFile] = process.argv.slice(2);

// The background of an area (its commonest colour) and the contrast of its
// strongest text pixel against it.
function textContrast(image, x0, y0, x1, y1) {
  const counts = new Map();
  for (let y = y0; y < y1; y++)
    for (let x = x0; x < x1; x++) {
      const key = image.pixel(x, y).join(',');
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
  const background = [...counts].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
  let best = 1;
  for (const key of counts.keys()) best = Math.max(best, contrast(background, key.split(',').map(Number)));
  return { background, contrast: best };
}

// A colour the page never shows, set by a case to see its change on screen.
const marker = [200, 0, 0];
const rendererKills = 30;

const cases = {
  // The menu bar and its menus are dark, with text at 4.5:1 or more.
  async 'menu-contrast'() {
    await withXServer(async (x) => {
      const app = await launch(appBinary, onX(x));
      try {
        await pageOnScreen(x);
        const bar = textContrast(await x.screenshot(0, 0, 200, 18), 0, 0, 200, 18);
        assert.ok(luminance(bar.background) < 0.05, `menu bar background ${bar.background}`);
        assert.ok(bar.contrast >= 4.5, `menu bar text contrast ${bar.contrast.toFixed(2)}`);

        const before = await windowShot(x);
        x.xdotool('mousemove', '20', '8', 'click', '1');
        const menu = await until('the application menu to open', async () => {
          const after = await windowShot(x);
          let [left, top, right, bottom] = [Infinity, Infinity, -1, -1];
          for (let y = 22; y < 300; y++)
            for (let px = 0; px < 400; px++)
              if (!same(after.pixel(px, y), before.pixel(px, y))) {
                [left, top] = [Math.min(left, px), Math.min(top, y)];
                [right, bottom] = [Math.max(right, px), Math.max(bottom, y)];
              }
          return right - left > 50 && bottom - top > 20 && { after, left, top, right, bottom };
        });
        // Inside the menu's frame.
        const items = textContrast(menu.after, menu.left + 3, menu.top + 3, menu.right - 2, menu.bottom - 2);
        assert.ok(luminance(items.background) < 0.05, `menu background ${items.background}`);
        assert.ok(items.contrast >= 4.5, `menu text contrast ${items.contrast.toFixed(2)}`);
      } finally {
        await app.close();
      }
    });
  },

  // The menus from the keyboard, with the page holding the focus: Alt alone
  // highlights the menu bar, F10 opens the first menu, Alt+H the Help menu,
  // and an item's access key chooses it (About shows the About page).
  async 'menu-keys'() {
    const scratch = mkdtempSync(join(tmpdir(), 'quorvel-model-'));
    try {
      await withXServer(async (x) => {
        const app = await launchToWorkspace(appBinary, { model: sparseModel(scratch), env: onX(x).env });
        try {
          await pageOnScreen(x);
          focusPage(x);
          const rest = await windowShot(x);
          // The left edge of what changed below the menu bar: where a menu opened.
          const openedAt = async () => {
            const shot = await windowShot(x);
            let [left, count] = [Infinity, 0];
            for (let y = 24; y < 200; y += 2)
              for (let px = 0; px < 400; px += 2)
                if (!same(shot.pixel(px, y), rest.pixel(px, y))) [left, count] = [Math.min(left, px), count + 1];
            return count > 100 ? left : null;
          };
          // Escape, once a turn, leaves the open menu, then the menu bar.
          const closeMenus = () => until('the menus closed', async () => {
            if ((await windowShot(x)).data.equals(rest.data)) return true;
            x.xdotool('key', 'Escape');
            return false;
          });
          const barHighlighted = async () => {
            const bar = await x.screenshot(0, 0, 200, 20);
            return [...sampled(bar, 1)].some(([px, y, c]) => !same(c, rest.pixel(px, y)));
          };

          x.xdotool('key', 'alt');
          await until('Alt to highlight the menu bar', barHighlighted);
          assert.equal(await openedAt(), null, 'Alt alone opens no menu');
          await closeMenus();

          x.xdotool('key', 'F10');
          const first = await until('F10 to open a menu', openedAt);
          assert.ok(first < 20, `F10 opened the menu at ${first}, not the first one`);
          await closeMenus();

          x.xdotool('key', 'alt+h');
          const help = await until('Alt+H to open a menu', openedAt);
          assert.ok(help > first + 20, `Alt+H opened the menu at ${help}, the first one at ${first}`);
          x.xdotool('key', 'a');
          await app.page.waitFor(`location.pathname === '/about'`, 20000);
        } finally {
          await app.close();
        }
      });
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
  },

  // The window carries the application's icon for the window manager, from
  // a title bar's size up (Qt leaves out the 256-pixel one).
  async 'window-icon'() {
    await withXServer(async (x) => {
      const app = await launch(appBinary, onX(x));
      try {
        const windowId = await until('the window', () => {
          try {
            return x.xdotool('search', '--name', '^Quorvel$').trim().split('\n')[0];
          } catch {
            return null;
          }
        });
        // xprop draws each image of the property under "Icon (W x H):".
        const property = x.xprop('-id', windowId, '_NET_WM_ICON');
        const sizes = [...property.matchAll(/Icon \((\d+) x (\d+)\)/g)].map(([, w, h]) => `${w}x${h}`);
        for (const size of ['16x16', '32x32', '48x48', '128x128']) assert.ok(sizes.includes(size), `${size} in ${sizes}`);
      } finally {
        await app.close();
      }
    });
  },

  // Ctrl+Q quits, with the web page holding the focus.
  async 'quit-shortcut'() {
    await withXServer(async (x) => {
      const app = await launch(appBinary, onX(x));
      try {
        await pageOnScreen(x);
        focusPage(x);
        x.xdotool('key', 'ctrl+q');
        const exit = await until('the application to quit', () => app.exited(), 20000);
        assert.deepEqual(exit, { code: 0, signal: null });
      } finally {
        await app.close();
      }
    });
  },

  // From the first frame the window shows on, every pixel is the page
  // background, or already what the first page shows there.
  async 'start-frames'() {
    await withXServer(async (x) => {
      const frames = [];
      let stable = 0;
      const recording = x.record(0, 0, window.width, window.height, (image) => {
        const previous = frames.at(-1);
        stable = previous && previous.data.equals(image.data) ? stable + 1 : 0;
        if (stable === 0) frames.push(new Image(image.width, image.height, Buffer.from(image.data)));
      });
      let app;
      try {
        app = await launch(appBinary, onX(x));
        await until('the first page to stay on screen', () => frames.length > 1 && stable > 10 && pageInk(frames.at(-1)) > 200, 90000);
        // Xvfb offers no direct rendering: OpenGL could only be Mesa's software
        // rasteriser, which the application then keeps out of its process.
        const libraries = readFileSync(`/proc/${app.child.pid}/maps`, 'utf8');
        assert.ok(!/swrast_dri|libLLVM/.test(libraries), 'Mesa\'s software OpenGL was loaded');
        // Unsandboxed, as here, Chromium's zygotes would only hold the start up.
        const types = processTree(app.child.pid).map(({ type }) => type);
        assert.ok(types.includes('renderer'), 'no renderer was started directly');
        assert.ok(!types.includes('zygote'), 'a zygote runs');
      } finally {
        await recording.stop();
        await app?.close();
      }
      const final = frames.at(-1);
      assert.ok(same(frames[0].pixel(window.width / 2, window.height / 2), white), 'the recording began before the window');
      for (const [n, frame] of frames.entries()) {
        for (const [px, y, seen] of sampled(frame, 3))
          if (!same(seen, white) && !same(seen, page) && !same(seen, final.pixel(px, y)))
            assert.fail(`distinct frame ${n} of ${frames.length} shows RGB ${seen} at ${px}, ${y}`);
      }
    });
  },

  // With the model in place, the window's first frame on screen already
  // shows the start-up page, never a black or empty window; and that page
  // stays on screen while the workspace loads the model, until the workspace
  // shows.
  async 'model-start-frames'() {
    await withXServer(async (x) => {
      const frames = [];
      let stable = 0;
      let launched;
      const recording = x.record(0, 0, window.width, window.height, (image) => {
        const previous = frames.at(-1)?.image;
        stable = previous && previous.data.equals(image.data) ? stable + 1 : 0;
        if (stable === 0) frames.push({ ms: Date.now() - launched, image: new Image(image.width, image.height, Buffer.from(image.data)) });
      });
      let app;
      try {
        await until('the recording to start', () => frames.length > 0);
        launched = Date.now();
        app = await launchToWorkspace(appBinary, { model: modelFile, env: { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display } });
        // The screen stood still while the model loaded: count afresh.
        stable = 0;
        await until('the workspace to stay on screen', () => stable > 30 && pageInk(frames.at(-1).image) > 200, 90000);
      } finally {
        await recording.stop();
        await app?.close();
      }
      const blank = (image) => [...sampled(image, 3)].every(([, , seen]) => same(seen, white));
      const first = frames.findIndex(({ image }) => !blank(image));
      assert.ok(first > 0, 'the recording began before the window');
      const workspace = frames.at(-1).image;
      let startupFrames = 0;
      for (const { ms, image } of frames.slice(first)) {
        const dark = [...sampled(image, 3)].filter(([, , seen]) => seen.every((c) => c < 16)).length;
        assert.equal(dark, 0, `a frame ${ms} ms after the launch is black in places`);
        assert.ok(pageInk(image) > 200, `the frame ${ms} ms after the launch is empty`);
        const samples = [...sampled(image, 3)];
        if (samples.filter(([px, y, seen]) => !same(seen, workspace.pixel(px, y))).length > samples.length / 5) startupFrames++;
      }
      assert.ok(startupFrames > 0, 'the start-up page was never on screen');
      console.log(`first frame on screen ${frames[first].ms} ms after the launch; workspace after ${frames.at(-1).ms} ms`);
    });
  },

  // Where the page paints nothing, the window's background shows through, never
  // a canvas colour of Chromium's own (with the page asking for a dark colour
  // scheme, RGB 18): at start that colour is what shows until the page's first
  // frame. The page's backgrounds are taken away to uncover what lies below.
  async 'bare-canvas'() {
    await withXServer(async (x) => {
      const app = await launch(appBinary, onX(x));
      try {
        await pageOnScreen(x);
        const dressed = await windowShot(x);
        const setBackgrounds = (css) => app.page.evaluate(`(() => {
          window.__painted ??= [...document.querySelectorAll('*')].filter((e) => getComputedStyle(e).backgroundColor === 'rgb(32, 32, 32)');
          for (const e of window.__painted) e.style.background = '${css}';
          return window.__painted.length;
        })()`);
        const probe = [window.width / 2, window.height - 5];
        const shows = async (colour) => same((await windowShot(x)).pixel(...probe), colour);
        assert.ok(same(dressed.pixel(...probe), page), `the probe shows ${dressed.pixel(...probe)}`);
        // The marker tells a repainted page from one not repainted yet.
        assert.ok(await setBackgrounds(`rgb(${marker})`) > 0, 'nothing paints the page background');
        await until('the marker on screen', () => shows(marker));
        await setBackgrounds('transparent');
        await until('the marker gone', async () => !(await shows(marker)));
        await pageOnScreen(x);
        for (const [px, y, seen] of sampled(await windowShot(x), 3))
          if (same(dressed.pixel(px, y), page) && !same(seen, page))
            assert.fail(`the bare page shows RGB ${seen} at ${px}, ${y}`);
      } finally {
        await app.close();
      }
    });
  },

  // A normal launch, through its first page to Ctrl+Q, writes nothing to
  // standard error; as root, Chromium's notice that its sandbox is off may stay.
  // Normal: the model is in place and the release service says up to date.
  async 'quiet-start'() {
    const release = await startReleaseService();
    const scratch = mkdtempSync(join(tmpdir(), 'quorvel-model-'));
    try {
      await withXServer(async (x) => {
        const { home, folders } = isolatedHome();
        placeModel(folders, sparseModel(scratch));
        const env = {
          PATH: process.env.PATH,
          LANG: 'C.UTF-8',
          ...folders,
          DISPLAY: x.display,
          QUORVEL_E2E_RELEASE_URL: release.url,
          QUORVEL_E2E_MODEL_URL: 'http://127.0.0.1:9/',
        };
        const child = spawn(appBinary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
        let stderr = '';
        child.stderr.on('data', (d) => { stderr += d; });
        let exit = null;
        child.once('exit', (code, signal) => { exit = { code, signal }; });
        try {
          await pageOnScreen(x);
          focusPage(x);
          x.xdotool('key', 'ctrl+q');
          assert.deepEqual(await until('the application to quit', () => exit, 20000), { code: 0, signal: null });
        } finally {
          if (!exit) child.kill('SIGKILL');
          rmSync(home, { recursive: true, force: true });
        }
        assert.ok(release.requests.length > 0, 'the release service was never asked');
        const allowed = process.getuid() === 0 ? ['Sandboxing disabled by user.'] : [];
        const lines = stderr.split('\n').filter((line) => line.trim() && !allowed.includes(line.trim()));
        assert.deepEqual(lines, [], `standard error:\n${stderr}`);
      });
    } finally {
      await release.close();
      rmSync(scratch, { recursive: true, force: true });
    }
  },

  // A killed renderer, again and again: each time the workspace is rebuilt in
  // a new one and is back on screen as it was, with what was typed before,
  // and drawn by the new renderer. Nothing in the page holds the focus, so no
  // caret blinks.
  async 'renderer-crash'() {
    const scratch = mkdtempSync(join(tmpdir(), 'quorvel-model-'));
    try {
      await withXServer(async (x) => {
        const env = { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display };
        const app = await launchToWorkspace(appBinary, { model: sparseModel(scratch), env });
        try {
          await pageOnScreen(x);
          // Typed through the debugging port: each key is answered once the
          // page has handled it, and its input event left for C++ before that.
          await app.page.focus('.prompt-input');
          await app.page.type('kept');
          await app.page.evaluate('document.activeElement.blur()');
          await pageOnScreen(x);
          const before = await windowShot(x);

          // Edges drawn anew may come out a shade apart.
          const near = (a, b) => a.every((c, i) => Math.abs(c - b[i]) <= 8);
          const differences = (shot) => [...sampled(shot, 2)]
            .filter(([px, y, seen]) => !near(seen, before.pixel(px, y)))
            .map(([px, y, seen]) => `${px},${y}: RGB ${seen} for ${before.pixel(px, y)}`);
          const crashes = () => app.output().match(/renderer process (crashed|was killed)/g)?.length ?? 0;
          // A rare recovery once stayed blank: every one of many must come back.
          for (let kill = 1; kill <= rendererKills; kill++) {
            const renderers = rendererPids(app.child.pid);
            assert.equal(renderers.length, 1, `kill ${kill}: one renderer process: ${renderers}`);
            process.kill(renderers[0], 'SIGKILL');
            await until('the crash to be logged', () => crashes() === kill);
            const page = await app.reconnect();
            await page.waitFor(`document.querySelector('.prompt-input')?.value === 'kept'`, 30000);
            await page.evaluate('document.activeElement.blur()');

            let last = [];
            await until('the page on screen as before', async () => (last = differences(await windowShot(x))).length === 0, 20000)
              .catch(() => assert.fail(`kill ${kill}: ${last.length} pixels differ from before the crash, e.g. ${last.slice(0, 5).join('; ')}`));
            // Not a picture left over from the old renderer: what the page
            // changes now reaches the screen.
            await page.evaluate(`document.querySelector('.prompt-input').style.background = 'rgb(${marker})'`);
            await until(`kill ${kill}: a change of the page on screen`, async () => {
              for (const [, , seen] of sampled(await windowShot(x), 2)) if (same(seen, marker)) return true;
              return false;
            }, 20000);
          }
        } finally {
          await app.close();
        }
      });
    } finally {
      rmSync(scratch, { recursive: true, force: true });
    }
  },
};

// The e2e application on the X server with the speech file transcribed;
// `body(page, app, progress)` goes on from there, naming its steps in
// `progress.step`. Every wait is bounded; a failure names its step and shows
// what the application's threads were doing.
async function withTranscript(x, env, body) {
  const app = await launchToWorkspace(appBinary, {
    model: modelFile,
    env: { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display, ...env },
  });
  const progress = {};
  try {
    const { page } = app;
    progress.step = 'the transcription of the speech file';
    await transcribeFile(page, resolve(speechFile), 180000);
    await body(page, app, progress);
  } catch (error) {
    error.message = `at ${progress.step}: ${error.message}`;
    if (!app.exited()) error.message += `\n${processDump(app.child.pid)}`;
    error.message += `\n--- application output ---\n${app.output()}`;
    throw error;
  } finally {
    await app.close();
  }
}

const segmentBox = '#segment-row-0 textarea';
const quitQuestion = `document.querySelector('#unsaved-message')?.textContent === ${JSON.stringify('The transcript has unsaved changes. Quit and discard it?')}`;

// Opens the segment editor and puts the caret at the end of the first box,
// the window holding the X server's keyboard; returns the box's text.
async function caretInFirstBox(x, page, progress) {
  progress.step = 'the segment editor opened';
  await page.click('button.editor-toggle');
  await page.waitFor(`!!document.querySelector('${segmentBox}')`);
  progress.step = 'the editor on screen';
  await pageOnScreen(x);
  progress.step = 'the caret in the box';
  focusPage(x);
  await page.evaluate(`(() => { const a = document.querySelector('${segmentBox}'); a.focus();
    a.setSelectionRange(a.value.length, a.value.length); })()`);
  return page.evaluate(`document.querySelector('${segmentBox}').value`);
}

// An edited transcript and Ctrl+Q: the question comes, and keeping the
// transcript keeps the edit and the application; Ctrl+Q again and discarding
// quits.
cases['unsaved-quit'] = async () => {
  await withXServer((x) => withTranscript(x, { QT_LOGGING_RULES: 'quorvel.*.debug=true' }, async (page, app, progress) => {
    const original = await caretInFirstBox(x, page, progress);
    progress.step = 'the edit typed';
    // Typed on the X server's keyboard into the window, the text box holding the focus.
    x.xdotool('type', '--delay', '30', ' edited');
    x.xdotool('key', 'Tab');
    const edited = `${original} edited`;
    await page.waitFor(`document.querySelector('${segmentBox}').value === ${JSON.stringify(edited)}`);

    progress.step = 'the first question';
    x.xdotool('key', 'ctrl+q');
    await page.waitFor(quitQuestion, 10000);
    progress.step = 'keeping the transcript';
    await page.click('button.dialog-keep');
    await page.waitFor(`!document.querySelector('.dialog-backdrop')`);
    await sleep(500);
    assert.equal(app.exited(), null, 'keeping the transcript keeps the application');
    assert.equal(await page.evaluate(`document.querySelector('${segmentBox}').value`), edited);
    assert.equal(await page.text('.transcript-status'), 'Unsaved changes');

    progress.step = 'the second question';
    x.xdotool('key', 'ctrl+q');
    await page.waitFor(quitQuestion, 10000);
    progress.step = 'discarding';
    // The click quits: the application may be gone before it answers it.
    await page.click('button.dialog-discard').catch((error) => {
      if (!(error instanceof ConnectionClosed)) throw error;
      console.log(`the application ended before it answered the click (${error.message})`);
    });
    progress.step = 'the quit';
    assert.deepEqual(await until('the application to quit', () => app.exited(), 20000), { code: 0, signal: null });
  }));
};

// A saved transcript, text typed into a segment box that keeps the focus, and
// Ctrl+Q: the box has not reported its text (it does when it loses the focus),
// yet the text is an edit, so the question comes. Keeping the transcript
// keeps the text in the box, which has the focus again, and in the
// transcript; the window manager's close (openbox, Alt+F4) and discarding
// quits. Keys come from the X server's keyboard.
cases['typed-edit-quit'] = async () => {
  const saveFolder = mkdtempSync(join(tmpdir(), 'quorvel-e2e-saved-'));
  try {
    await withXServer((x) => withTranscript(x, { QUORVEL_E2E_SAVE_FOLDER: saveFolder }, async (page, app, progress) => {
      progress.step = 'the save';
      await page.click('button.save-button');
      await page.waitFor(`!!document.querySelector('.save-menu button[data-format=text]')`);
      await page.click('.save-menu button[data-format=text]');
      await page.waitFor(`document.querySelector('.transcript-status')?.textContent === 'Saved'`, 10000);
      const original = await caretInFirstBox(x, page, progress);
      progress.step = 'the typing';
      const edited = `${original} typed`;
      x.xdotool('type', '--delay', '30', ' typed');
      await page.waitFor(`document.querySelector('${segmentBox}').value === ${JSON.stringify(edited)}`);
      const boxFocused = `document.activeElement === document.querySelector('${segmentBox}')`;
      assert.ok(await page.evaluate(boxFocused), 'the box keeps the focus');
      assert.equal(await page.text('.transcript-status'), 'Saved', 'the box has reported nothing yet');

      const focusOn = (selector) => page.waitFor(`document.activeElement?.matches(${JSON.stringify(selector)})`);
      progress.step = 'the first question';
      x.xdotool('key', 'ctrl+q');
      await page.waitFor(quitQuestion, 10000);
      progress.step = 'keeping the transcript';
      await focusOn('button.dialog-keep');
      x.xdotool('key', 'Return');
      await page.waitFor(`!document.querySelector('.dialog-backdrop')`);
      await sleep(500);
      assert.equal(app.exited(), null, 'keeping the transcript keeps the application');
      assert.equal(await page.evaluate(`document.querySelector('${segmentBox}').value`), edited);
      await page.waitFor(boxFocused);
      assert.equal(await page.text('.transcript-status'), 'Unsaved changes');
      progress.step = 'the transcript text';
      await page.click('button.editor-toggle');
      await page.waitFor(`!!document.querySelector('.transcript-text')`);
      assert.ok((await page.text('.transcript-text')).includes(edited.trim()), 'the typed text is in the transcript');

      // The window manager's close, this time.
      progress.step = 'the second question';
      x.xdotool('key', 'alt+F4');
      await page.waitFor(quitQuestion, 10000);
      progress.step = 'discarding';
      await focusOn('button.dialog-keep');
      x.xdotool('key', 'Tab');
      await focusOn('button.dialog-discard');
      x.xdotool('key', 'Return');
      progress.step = 'the quit';
      assert.deepEqual(await until('the application to quit', () => app.exited(), 20000), { code: 0, signal: null });
    }), { windowManager: true });
  } finally {
    rmSync(saveFolder, { recursive: true, force: true });
  }
};

const run = cases[caseName];
if (!run) throw new Error(`unknown case ${caseName}`);
await run();
console.log(`${caseName}: passed`);
