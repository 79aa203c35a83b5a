// End-to-end tests of where the keyboard focus goes, in a window under a
// real X server (Xvfb) managed by openbox, every key typed by xdotool: from
// where each page puts the focus, Tab and Shift+Tab land on a stop the user
// sees; when the focused control goes away, the focus goes to the control
// acted on next; a stop that Tab reaches in the segment list is in full view.
// Usage: node desktop_focus.mjs <quorvel-e2e-app> <case> <model> <speech> [<long speech>]:
// a generated model, the speech that the cases transcribe first, and the
// speech of a run long enough to be cancelled.
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { until } from './lib/desktop.mjs';
import { FOCUSED, FOCUS_SEEN, drawn, focusComesTo, moveFocus, tabTo, withKeyboardWindow } from './lib/keyboard_window.mjs';

const [appBinary, caseName, modelFile, speechFile, longSpeechFile] = process.argv.slice(2);

const SAVE = 'button.toolbar-button.save-button';
const FILE_INPUT = '#workspace-file-input';

// Waits until the page at `path` shows `shown`, anew when `go` leads there,
// and has put the focus somewhere; gives where, or 'nothing'.
async function arrive(page, go, path, shown) {
  if (go) {
    await page.evaluate(`document.querySelector(${JSON.stringify(shown)})?.setAttribute('data-before', '')`);
    await go();
  }
  const fresh = `${shown}:not([data-before])`;
  await page.waitFor(`location.pathname === ${JSON.stringify(path)} && !!document.querySelector(${JSON.stringify(fresh)})`, 30000);
  let seen;
  await until('the page to put the focus on an element', async () => (seen = await page.evaluate(FOCUSED)) !== 'nothing', 5000)
    .catch(() => {});
  return seen;
}

const cases = {
  // Every page, as reached from the keyboard: where it puts the focus is an
  // element, and one Shift+Tab, or one Tab, from there lands on a stop the
  // user sees.
  async 'first-focus'() {
    await withKeyboardWindow({ app: appBinary, model: modelFile, keepFocus: true }, async ({ x, page }) => {
      const workspace = ['/workspace', FILE_INPUT];
      const about = ['/about', 'button.about-return'];
      const updates = ['/updates', 'button[data-action=return]'];
      const tabAndReturn = (selector) => async () => {
        await tabTo(x, page, selector);
        x.xdotool('key', 'Return');
      };
      const steps = [
        { page: 'the workspace at start-up', go: null, at: workspace },
        { page: 'About', go: async () => x.xdotool('key', 'alt+h', 'a'), at: about },
        { page: 'the workspace back from About', go: tabAndReturn('button.about-return'), at: workspace },
        { page: 'Updates', go: async () => x.xdotool('key', 'alt+q', 'u'), at: updates },
        { page: 'Updates after Check again', go: tabAndReturn('button[data-action=check-again]'), at: updates },
        { page: 'the workspace back from Updates', go: tabAndReturn('button[data-action=return]'), at: workspace },
      ];
      const failures = [];
      for (const { page: name, go, at } of steps) {
        let first = await arrive(page, go, ...at);
        if (first === 'nothing') {
          failures.push(`${name}: the page put the focus on nothing`);
          // On from its heading, to see the keys and the pages after.
          await page.evaluate(`document.querySelector('h1').focus()`);
          first = await page.evaluate(FOCUSED);
        }
        await page.evaluate('window.firstFocus = document.activeElement');
        for (const key of ['shift+Tab', 'Tab']) {
          await page.evaluate('window.firstFocus.focus()');
          x.xdotool('key', key);
          await drawn(page);
          const seen = await until(`${key} to move the focus from ${first}`, async () => {
            const now = await page.evaluate(FOCUS_SEEN);
            return now.name !== first && now;
          }, 5000).catch(() => ({ name: first }));
          if (!seen.stop || !seen.shown) failures.push(`${name}: ${key} from ${first} went to ${JSON.stringify(seen)}`);
        }
        await page.evaluate('window.firstFocus.focus()');
      }
      assert.deepEqual(failures, []);
    });
  },

  // When the focused control goes away, the focus goes on to the control
  // acted on next: Save after a save whose dialog was dismissed and after
  // one that saved, the file input after Clear and after Cancel of a run.
  async 'focus-after-removal'() {
    await withKeyboardWindow({ app: appBinary, model: modelFile, speech: speechFile, answerSaves: false }, async ({ x, page }) => {
      const status = () => page.text('.status-line .status-text');
      // Each place the focus should come to; one it missed is noted, and the
      // focus put there for the steps after.
      const failures = [];
      const expectFocus = (selector, what) => focusComesTo(page, selector, what).catch(async (error) => {
        failures.push(error.message);
        await page.evaluate(`document.querySelector(${JSON.stringify(selector)}).focus()`);
      });
      const saveAsText = async () => {
        await tabTo(x, page, SAVE);
        x.xdotool('key', 'Return');
        await page.waitFor(`document.activeElement?.dataset.format === 'text'`);
        x.xdotool('key', 'Return');
        // The system's save dialog, with the keyboard focus.
        const active = () => { try { return x.xdotool('getactivewindow', 'getwindowname').trim(); } catch { return null; } };
        await until('the save dialog', () => active() === 'Save', 30000);
      };
      await saveAsText();
      x.xdotool('key', 'Escape');
      await page.waitFor(`document.querySelector('.status-line .status-text').textContent === 'Saving was cancelled.'`);
      await expectFocus(SAVE, 'after the save dialog was dismissed');

      await saveAsText();
      x.xdotool('key', 'Return');
      await until('the transcript saved', async () => /saved to/i.test(await status()), 10000)
        .catch(async () => assert.fail(`the status reads ${await status()}`));
      await expectFocus(SAVE, 'after the transcript was saved');

      await tabTo(x, page, 'button.clear-button');
      x.xdotool('key', 'Return');
      await page.waitFor(`!document.querySelector('.transcript-toolbar')`);
      await expectFocus(FILE_INPUT, 'after Clear');

      await page.setFiles(FILE_INPUT, [resolve(longSpeechFile)]);
      await page.waitFor(`!!document.querySelector('.cancel-button')`, 60000);
      await tabTo(x, page, 'button.cancel-button', 5);
      x.xdotool('key', 'Return');
      await page.waitFor(`document.querySelector('.status-line .status-text').textContent === 'Transcription cancelled.'`, 60000);
      await page.waitFor(`!document.querySelector('.busy-overlay')`);
      await expectFocus(FILE_INPUT, 'after Cancel');
      assert.deepEqual(failures, []);
    });
  },

  // In the segment editor of a long transcript, every stop that Tab
  // reaches, with its focus ring, is in full view inside the list.
  async 'segment-tab'() {
    await withKeyboardWindow({ app: appBinary, model: modelFile, speech: speechFile }, async ({ x, page }) => {
      await tabTo(x, page, 'button.toolbar-button.editor-toggle');
      x.xdotool('key', 'Return');
      await page.waitFor(`!!document.querySelector('.segment-list')`);
      const rows = await page.evaluate(`document.querySelectorAll('.segment-row').length`);
      assert.ok(rows >= 150, `${rows} segments`);
      // The focused stop with its ring, and the part of the list in the window.
      const placed = `(() => {
        const e = document.activeElement;
        const list = document.querySelector('.transcript-content');
        if (!list.contains(e)) return null;
        const style = getComputedStyle(e);
        const ring = parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
        const r = e.getBoundingClientRect();
        const l = list.getBoundingClientRect();
        const top = Math.max(l.top + list.clientTop, 0);
        const bottom = Math.min(l.top + list.clientTop + list.clientHeight, innerHeight);
        return { row: e.closest('.segment-row').id, top: r.top - ring, bottom: r.bottom + ring, listTop: top, listBottom: bottom };
      })()`;
      const hidden = [];
      let stops = 0;
      for (let presses = 0; ; presses++) {
        assert.ok(presses < 2 * rows + 20, 'Tab never left the list');
        const now = await moveFocus(x, page, 'Tab');
        await drawn(page);
        const box = await page.evaluate(placed);
        if (!box) {
          if (stops > 0) break;
          continue;
        }
        stops++;
        if (box.top < box.listTop - 0.5 || box.bottom > box.listBottom + 0.5) hidden.push(`${now} of ${box.row} at ${Math.round(box.top)}-${Math.round(box.bottom)}, list ${Math.round(box.listTop)}-${Math.round(box.listBottom)}`);
      }
      assert.equal(stops, 2 * rows, 'every time button and text box is a stop');
      assert.deepEqual(hidden, [], `${hidden.length} of ${stops} stops partly out of view`);
    });
  },
};

const run = cases[caseName];
if (!run) throw new Error(`unknown case ${caseName}`);
await run();
console.log(`${caseName}: passed`);
