// End-to-end tests of the workspace with the keyboard alone, in a window
// under a real X server (Xvfb) managed by openbox, every key typed by
// xdotool: the shown transcript takes the focus, scrolls and selects from the
// keyboard, copies itself alone and keeps its place through a renderer
// crash; one Tab out of the save menu closes it; Tab and Shift+Tab go round
// the page's controls and never leave the focus on nothing; after its
// renderer was killed, the page gives the focus back to the control that had
// it.
// Usage: node desktop_keyboard.mjs <quorvel-e2e-app> <case> <model> <speech>,
// a generated model and the speech that the cases with a transcript have it
// transcribe.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { rendererPids } from './lib/cdp.mjs';
import { until } from './lib/desktop.mjs';
import { FOCUSED, moveFocus, tabTo, withKeyboardWindow } from './lib/keyboard_window.mjs';

const [appBinary, caseName, modelFile, speechFile] = process.argv.slice(2);

const TEXT_VIEW = 'div.transcript-content';

// The e2e application on the workspace, with the speech transcribed when
// `transcribe` is set; nothing in the page has the focus.
const withWindow = ({ transcribe }, body) =>
  withKeyboardWindow({ app: appBinary, model: modelFile, speech: transcribe ? speechFile : null }, body);

// The text view's scroll state and the page's own.
const scrolled = (page) => page.evaluate(`(() => {
  const view = document.querySelector('.transcript-content');
  return { top: view.scrollTop, height: view.scrollHeight, client: view.clientHeight, page: scrollY,
    atEnd: view.scrollTop + view.clientHeight >= view.scrollHeight - 1 };
})()`);

// Another application's window, shown and given the focus, as when the user
// switches to it; closed when `body` ends.
async function withOtherWindowFocused(x, body) {
  const other = spawn('xmessage', ['-name', 'quorvel-other', 'Another window'], { env: { ...process.env, DISPLAY: x.display }, stdio: 'ignore' });
  try {
    const id = x.xdotool('search', '--sync', '--onlyvisible', '--classname', '^quorvel-other$').trim().split('\n')[0];
    x.xdotool('windowactivate', '--sync', id);
    await body();
  } finally {
    other.kill('SIGKILL');
  }
}

const accent = [106, 168, 255];
const isAccent = (colour) => colour.every((c, i) => c === accent[i]);

// The whole screen: the window manager places the window where it likes.
const screenShot = (x) => x.screenshot(0, 0, x.width, x.height);

// The accent-coloured pixels on screen that were not in `before`: their
// bounding box and count.
async function newAccent(x, before) {
  const shot = await screenShot(x);
  const box = { left: Infinity, top: Infinity, right: -1, bottom: -1, count: 0 };
  for (let y = 0; y < shot.height; y++)
    for (let px = 0; px < shot.width; px++)
      if (isAccent(shot.pixel(px, y)) && !isAccent(before.pixel(px, y))) {
        Object.assign(box, { left: Math.min(box.left, px), top: Math.min(box.top, y), right: Math.max(box.right, px), bottom: Math.max(box.bottom, y) });
        box.count++;
      }
  return box;
}

const cases = {
  // The shown text of a 3-minute transcript, in pieces, is a Tab stop with a
  // label and the ring of every stop; End, Home and Page Down scroll it, not
  // the page, to its ends; Shift+Down selects from the first line in view,
  // and Ctrl+C copies what is selected.
  async 'text-view'() {
    await withWindow({ transcribe: true }, async ({ x, app, page }) => {
      const pieces = await page.evaluate(`document.querySelectorAll('.transcript-piece').length`);
      assert.ok(pieces >= 2, `the text comes in ${pieces} piece(s)`);
      await tabTo(x, page, 'input.player-slider');
      const unfocused = await screenShot(x);
      assert.equal(await moveFocus(x, page, 'Tab'), TEXT_VIEW);
      assert.deepEqual(await page.evaluate(`(() => { const v = document.querySelector('.transcript-content');
        return [v.getAttribute('role'), v.getAttribute('aria-label')]; })()`), ['region', 'Transcript text']);

      // The ring: 2 px at 2 px from the box, all round it, in the accent colour.
      const box = await page.evaluate(`(() => { const r = document.querySelector('.transcript-content').getBoundingClientRect();
        return { width: r.width, height: r.height, inView: r.top >= 0 && r.bottom <= innerHeight }; })()`);
      assert.ok(box.inView, 'the text view is in view');
      const ring = await until('the focus ring on screen', async () => {
        const found = await newAccent(x, unfocused);
        return found.count > 0 && Math.abs(found.right - found.left + 1 - (box.width + 8)) <= 2 && found;
      }, 10000).catch(async () => assert.fail(`no ring around the ${box.width} x ${box.height} box: ${JSON.stringify(await newAccent(x, unfocused))}`));
      assert.ok(Math.abs(ring.bottom - ring.top + 1 - (box.height + 8)) <= 2, `ring ${JSON.stringify(ring)} for ${JSON.stringify(box)}`);
      assert.ok(ring.count >= 3 * (box.width + box.height), `ring of ${ring.count} pixels`);

      const start = await scrolled(page);
      assert.ok(start.top === 0 && start.height > 2 * start.client, `the text view at the start: ${JSON.stringify(start)}`);
      const press = async (key, what, check) => {
        x.xdotool('key', key);
        let state;
        await until(`${key}: ${what}`, async () => check((state = await scrolled(page))), 10000)
          .catch(() => assert.fail(`${key}: ${what}: ${JSON.stringify(state)}`));
        assert.equal(state.page, start.page, `${key} scrolled the page`);
        return state;
      };
      await press('End', 'at the end', (s) => s.atEnd && s.top > 0);
      // Laid out, the last piece may have grown: still at the end once settled.
      await page.evaluate('new Promise((done) => setTimeout(done, 500))');
      assert.ok((await scrolled(page)).atEnd, `End left the text view short of its end: ${JSON.stringify(await scrolled(page))}`);
      await press('Home', 'at the start', (s) => s.top === 0);
      let pages = 0;
      for (let top = 0; !(await scrolled(page)).atEnd; pages++) {
        assert.ok(pages < 20, 'Page Down never reached the end');
        top = (await press('Next', 'a page further', (s) => s.top > top)).top;
      }
      assert.ok(pages >= 2, `the end after ${pages} pages`);
      await press('Home', 'at the start', (s) => s.top === 0);
      await press('Down', 'a line further', (s) => s.top > 0);
      await press('Home', 'at the start', (s) => s.top === 0);

      // Selected from the keyboard, copied as a drag's selection would be.
      const selected = () => page.evaluate('getSelection().toString()');
      const firstLine = await page.evaluate(`document.querySelector('.transcript-text').textContent.split('\\n')[0]`);
      x.xdotool('key', 'shift+Down');
      await until('a selection', async () => (await selected()).length > 0, 10000);
      const one = await selected();
      assert.ok(firstLine.startsWith(one.trim().split('\n')[0].slice(0, 20)), `selected ${JSON.stringify(one)} of ${JSON.stringify(firstLine)}`);
      x.xdotool('key', 'shift+Down');
      await until('a longer selection', async () => (await selected()).length > one.length, 10000);
      const two = await selected();
      assert.ok(two.startsWith(one), 'the selection grew from where it started');
      const copies = () => app.output().split('\n').filter((line) => line.startsWith('clipboard '));
      x.xdotool('key', 'ctrl+c');
      await until('the copy', () => copies().length > 0, 10000);
      assert.equal(JSON.parse(copies()[0].slice('clipboard '.length)), two);
      assert.equal(await page.evaluate(FOCUSED), TEXT_VIEW);
    });
  },

  // The shown text is the transcript alone: Ctrl+Shift+End from its start,
  // and Ctrl+A, select it without the footer below, and Ctrl+C copies
  // exactly it. End at its end leaves the page where it is. After its
  // renderer was killed, the text view is back at the place it was read at.
  async 'text-view-place'() {
    await withWindow({ transcribe: true }, async ({ x, app, page }) => {
      const transcript = await page.evaluate(`document.querySelector('.transcript-text').textContent`);
      await tabTo(x, page, TEXT_VIEW);
      const copies = () => app.output().split('\n').filter((line) => line.startsWith('clipboard '))
        .map((line) => JSON.parse(line.slice('clipboard '.length)));
      const copy = async (keys) => {
        const before = copies().length;
        x.xdotool('key', keys);
        x.xdotool('key', 'ctrl+c');
        await until(`the copy after ${keys}`, () => copies().length > before, 10000);
        return copies().at(-1);
      };
      // Each part is checked on its own; what failed is told at the end.
      const failures = [];
      const check = (what, fact) => { if (!fact) failures.push(what); };
      for (const keys of ['ctrl+shift+End', 'ctrl+a']) {
        const copied = await copy(keys);
        check(`${keys} then Ctrl+C copied ${copied.length} characters, the transcript has ${transcript.length}; ` +
          `the end: ${JSON.stringify(copied.slice(-80))}`, copied === transcript);
      }
      check('Ctrl+A selects the transcript', (await page.evaluate('getSelection().toString()')) === transcript);

      // End, and End again once there: the page stays, its heading in view.
      const pageTop = () => page.evaluate('scrollY');
      const startTop = await pageTop();
      for (const press of ['first', 'second']) {
        x.xdotool('key', 'End');
        await until(`the ${press} End at the end`, () => scrolled(page).then((s) => s.atEnd && s.top > 0), 10000);
        await page.evaluate('new Promise((done) => setTimeout(done, 500))');
        const top = await pageTop();
        check(`the ${press} End moved the page from ${startTop} to ${top}`, top === startTop);
      }

      // A place in the middle, by the text at the view's top.
      const topOffset = `(() => {
        const view = document.querySelector('.transcript-content');
        const box = view.getBoundingClientRect();
        const caret = document.caretRangeFromPoint(box.left + 4, box.top + 4);
        const text = document.querySelector('.transcript-text');
        if (!caret || !text.contains(caret.startContainer)) return -1;
        const before = document.createRange();
        before.setStart(text, 0);
        before.setEnd(caret.startContainer, caret.startOffset);
        return before.toString().length;
      })()`;
      x.xdotool('key', 'Home');
      await until('the start', () => scrolled(page).then((s) => s.top === 0), 10000);
      for (let i = 0; i < 3; i++) {
        const top = (await scrolled(page)).top;
        x.xdotool('key', 'Next');
        await until('a page further', () => scrolled(page).then((s) => s.top > top), 10000);
      }
      await page.evaluate('new Promise((done) => setTimeout(done, 500))');
      const place = { offset: await page.evaluate(topOffset), top: (await scrolled(page)).top };
      assert.ok(place.offset > 0, `the view shows the text from ${place.offset}`);
      const renderers = rendererPids(app.child.pid);
      assert.equal(renderers.length, 1, `one renderer process: ${renderers}`);
      process.kill(renderers[0], 'SIGKILL');
      await until('the crash to be logged', () => /renderer process (crashed|was killed)/.test(app.output()));
      const again = await app.reconnect();
      await again.waitFor(`!!document.querySelector('.transcript-text')`, 30000);
      await again.evaluate('new Promise((done) => setTimeout(done, 1000))');
      const back = { offset: await again.evaluate(topOffset), top: (await scrolled(again)).top };
      // Within a line of the text (about a hundred characters).
      check(`read at ${JSON.stringify(place)} before the renderer was killed, at ${JSON.stringify(back)} after`,
        Math.abs(back.offset - place.offset) < 100);
      assert.deepEqual(failures, []);
    });
  },

  // The save menu is a menu button's: its items are no Tab stops, and one
  // Tab or Shift+Tab from any item closes it and moves on from the button,
  // as from the button itself. When the window loses the focus the menu
  // stays open, and its item has the focus again when the window gets it back.
  async 'save-menu-tab'() {
    await withWindow({ transcribe: true }, async ({ x, page }) => {
      const menuOpen = () => page.evaluate(`!!document.querySelector('[role=menu]')`);
      const expanded = () => page.evaluate(`document.querySelector('.save-button').getAttribute('aria-expanded')`);
      const item = (format) => `button[data-format=${format}]`;
      const itemFocused = (format) => `document.hasFocus() && document.activeElement.matches(${JSON.stringify(item(format))})`;
      const open = async () => {
        await tabTo(x, page, 'button.toolbar-button.save-button');
        x.xdotool('key', 'Return');
        await page.waitFor(itemFocused('text'));
      };
      const cases = [
        { key: 'Tab', from: 'text', to: 'button.clear-button' },
        { key: 'Tab', from: 'vtt', to: 'button.clear-button' },
        { key: 'shift+Tab', from: 'text', to: 'button.toolbar-button.copy-button' },
        { key: 'shift+Tab', from: 'srt', to: 'button.toolbar-button.copy-button' },
      ];
      for (const { key, from, to } of cases) {
        await open();
        if (from !== 'text') {
          x.xdotool('key', from === 'vtt' ? 'End' : 'Down');
          await page.waitFor(itemFocused(from));
        }
        assert.equal(await moveFocus(x, page, key), to, `${key} from ${from}`);
        await page.waitFor(`!document.querySelector('[role=menu]')`);
        assert.equal(await expanded(), 'false');
      }

      await open();
      const window = x.xdotool('search', '--onlyvisible', '--name', '^Quorvel$').trim();
      await withOtherWindowFocused(x, async () => {
        await until('the window to lose the focus', async () => !(await page.evaluate('document.hasFocus()')), 10000);
        assert.ok(await menuOpen(), 'the window losing the focus closed the menu');
      });
      x.xdotool('windowactivate', '--sync', window);
      await page.waitFor(itemFocused('text'));
      assert.ok(await menuOpen());
      x.xdotool('key', 'Escape');
      await page.waitFor(`!document.querySelector('[role=menu]')`);
      assert.equal(await page.evaluate(FOCUSED), 'button.toolbar-button.save-button');
    });
  },

  // A round of Tab, then one of Shift+Tab, from the page's first control:
  // after every key an element of the page has the focus, and each round
  // meets every stop once, the second in the reverse order of the first.
  async 'tab-round'() {
    await withWindow({ transcribe: true }, async ({ x, page }) => {
      const forward = [await moveFocus(x, page, 'Tab')];
      for (;;) {
        assert.ok(forward.length < 40, `no round: ${forward.join(', ')}`);
        const now = await moveFocus(x, page, 'Tab');
        assert.notEqual(now, 'nothing', `Tab after ${forward.at(-1)} left the focus on nothing`);
        if (now === forward[0]) break;
        forward.push(now);
      }
      for (const stop of ['#workspace-file-input', 'input.prompt-input', 'button.toolbar-button.save-button', 'input.player-slider', TEXT_VIEW])
        assert.ok(forward.includes(stop), `${stop} is not among the stops: ${forward.join(', ')}`);
      const backward = [];
      for (let i = 0; i < forward.length; i++) {
        const now = await moveFocus(x, page, 'shift+Tab');
        assert.notEqual(now, 'nothing', `Shift+Tab after ${backward.at(-1) ?? forward[0]} left the focus on nothing`);
        backward.push(now);
      }
      assert.deepEqual(backward, [...forward.slice(1).reverse(), forward[0]]);
    });
  },

  // After its renderer was killed, the page gives the focus back to the
  // control that had it, and the keyboard works on that control: typing
  // into the prompt, Space on a check box.
  async 'renderer-crash-focus'() {
    await withWindow({ transcribe: false }, async ({ x, app }) => {
      const controls = [
        { stop: 'input.prompt-input', key: 'k', state: `document.querySelector('.prompt-input').value`, after: 'k' },
        { stop: 'input.timestamps-option', key: 'space', state: `document.querySelector('.timestamps-option').checked`, after: true },
      ];
      let page = app.page;
      let kills = 0;
      for (const { stop, key, state, after } of controls) {
        await tabTo(x, page, stop);
        const renderers = rendererPids(app.child.pid);
        assert.equal(renderers.length, 1, `one renderer process: ${renderers}`);
        process.kill(renderers[0], 'SIGKILL');
        kills++;
        await until('the crash to be logged', () => (app.output().match(/renderer process (crashed|was killed)/g)?.length ?? 0) === kills);
        page = await app.reconnect();
        await page.waitFor(`!!document.querySelector('.prompt-input')`, 30000);
        await until(`the focus back on ${stop}`, async () => (await page.evaluate(FOCUSED)) === stop, 10000)
          .catch(async () => assert.fail(`after the crash the focus is on ${await page.evaluate(FOCUSED)}, not ${stop}`));
        x.xdotool('key', key);
        await page.waitFor(`${state} === ${JSON.stringify(after)}`);
      }
    });
  },
};

const run = cases[caseName];
if (!run) throw new Error(`unknown case ${caseName}`);
await run();
console.log(`${caseName}: passed`);
