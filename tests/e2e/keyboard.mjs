// End-to-end tests of the workspace with the keyboard, in the real
// application: the unsaved-changes dialog keeps the focus and answers Escape,
// the save menu answers Escape and the arrow keys, closes on a click
// elsewhere and has legible items in every state, the drop zone shows its
// focus, and Ctrl+A selects no interface.
// Usage: node keyboard.mjs <quorvel-binary> <model> <speech-file> <case>
import assert from 'node:assert/strict';
import { contrast } from './lib/contrast.mjs';
import { withWorkspace } from './lib/workspace_home.mjs';

const [appBinary, model, speech, caseName] = process.argv.slice(2);

const KEYS = {
  Tab: { code: 'Tab', keyCode: 9 },
  Enter: { code: 'Enter', keyCode: 13, text: '\r' },
  Escape: { code: 'Escape', keyCode: 27 },
  ArrowDown: { code: 'ArrowDown', keyCode: 40 },
  ArrowUp: { code: 'ArrowUp', keyCode: 38 },
  Home: { code: 'Home', keyCode: 36 },
  End: { code: 'End', keyCode: 35 },
  a: { code: 'KeyA', keyCode: 65 },
};
const SHIFT = 8;
const CTRL = 2;

// A real key press, as the keyboard gives it (modifiers: CDP's bit field).
async function press(page, key, modifiers = 0) {
  const { code, keyCode, text } = KEYS[key];
  const down = { key, code, windowsVirtualKeyCode: keyCode, modifiers };
  await page.send('Input.dispatchKeyEvent', text ? { type: 'keyDown', text, ...down } : { type: 'rawKeyDown', ...down });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode, modifiers });
}

// The focused element, described by the selector a test names it by.
const focused = (page) => page.evaluate(`(() => {
  const e = document.activeElement;
  return e === document.body ? 'body' : e.id ? '#' + e.id : e.tagName.toLowerCase() + '.' + [...e.classList].join('.');
})()`);

async function withTranscript(body) {
  await withWorkspace(appBinary, model, async (page, context) => {
    await page.setFiles('#workspace-file-input', [speech]);
    await page.waitForText('.status-line .status-text', 'Transcription finished.', 240000);
    await page.waitForText('.transcript-status', 'Unsaved changes');
    await body(page, context);
  });
}

// Each text of the elements `selector` finds, with its colour and the
// colour beneath it: the elements' and their ancestors' backgrounds laid on
// the web view's own (RGB 32).
const textColours = (page, selector) => page.evaluate(`(() => {
  const rgba = (css) => { const [r, g, b, a = 1] = css.match(/[\\d.]+/g).map(Number); return [r, g, b, a]; };
  const over = ([r, g, b, a], below) => [r, g, b].map((c, i) => c * a + below[i] * (1 - a));
  const beneath = (element) => {
    const layers = [];
    for (let e = element; e; e = e.parentElement) layers.unshift(rgba(getComputedStyle(e).backgroundColor));
    return layers.reduce((below, layer) => over(layer, below), [32, 32, 32]);
  };
  const found = [];
  for (const root of document.querySelectorAll(${JSON.stringify(selector)}))
    for (const element of [root, ...root.querySelectorAll('*')])
      for (const node of element.childNodes)
        if (node.nodeType === Node.TEXT_NODE && node.data.trim()) {
          const background = beneath(element);
          found.push({ text: node.data.trim(), colour: over(rgba(getComputedStyle(element).color), background), background });
        }
  return found;
})()`);

const dialogOpen = (page) => page.evaluate(`!!document.querySelector('[role=dialog]')`);

const cases = {
  // The dialog takes the focus without Chromium's autofocus, keeps it through
  // Tab and Shift+Tab, leaves the page behind inert, and Escape answers no
  // (keeping the transcript) also after a click on its backdrop; the focus
  // then goes back to the button that asked.
  async dialog() {
    await withTranscript(async (page, { app }) => {
      const transcript = await page.text('.transcript-text');
      for (const round of ['after tabs', 'after a click on the backdrop']) {
        await page.focus('.clear-button');
        await press(page, 'Enter');
        await page.waitFor(`document.activeElement?.classList.contains('dialog-keep')`);
        assert.ok(await page.evaluate(`document.querySelector('[data-page=workspace]').inert`), 'the page behind is inert');
        if (round === 'after tabs') {
          const seen = [];
          for (const modifiers of [0, 0, 0, SHIFT, SHIFT, SHIFT, SHIFT]) {
            await press(page, 'Tab', modifiers);
            seen.push(await focused(page));
          }
          assert.deepEqual(seen, ['button.dialog-discard.primary', 'button.dialog-keep', 'button.dialog-discard.primary',
            'button.dialog-keep', 'button.dialog-discard.primary', 'button.dialog-keep', 'button.dialog-discard.primary']);
          // Nothing behind it takes the focus or a click.
          await page.focus('.record-button');
          assert.equal(await focused(page), 'button.dialog-discard.primary');
          await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: 5, y: 5, button: 'left', clickCount: 1 });
          await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: 5, y: 5, button: 'left', clickCount: 1 });
          assert.equal(await focused(page), 'button.dialog-discard.primary');
        } else {
          await page.evaluate('document.activeElement.blur()');
          assert.equal(await focused(page), 'body');
        }
        await press(page, 'Escape');
        await page.waitFor(`!document.querySelector('[role=dialog]')`);
        assert.equal(await page.text('.transcript-text'), transcript, `${round}: the transcript was kept`);
        assert.equal(await focused(page), 'button.clear-button', `${round}: the focus is back`);
        assert.equal(await page.evaluate(`document.querySelector('[data-page=workspace]').inert`), false);
      }
      assert.equal(await dialogOpen(page), false);
      assert.ok(!/Autofocus processing was blocked/.test(app.output()), app.output());
    });
  },

  // Opening the menu puts the focus on its first item; the arrow keys go
  // round the items, Home and End to either end; Escape closes it and the
  // focus is on Save again; a click elsewhere closes it too.
  async 'save-menu'() {
    await withTranscript(async (page) => {
      const menuOpen = () => page.evaluate(`!!document.querySelector('[role=menu]')`);
      await page.focus('.save-button');
      await press(page, 'Enter');
      await page.waitFor(`document.activeElement?.getAttribute('role') === 'menuitem'`);
      const item = () => page.evaluate(`document.activeElement.dataset.format`);
      const seen = [await item()];
      for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'Home']) {
        await press(page, key);
        seen.push(await item());
      }
      assert.deepEqual(seen, ['text', 'srt', 'vtt', 'text', 'vtt', 'vtt', 'text']);
      await press(page, 'Escape');
      await page.waitFor(`!document.querySelector('[role=menu]')`);
      assert.equal(await focused(page), 'button.toolbar-button.save-button');
      assert.equal(await page.evaluate(`document.querySelector('.save-button').getAttribute('aria-expanded')`), 'false');

      await page.click('.save-button');
      await page.waitFor(`!!document.querySelector('[role=menu]')`);
      await page.click('.transcript-text');
      await page.waitFor(`!document.querySelector('[role=menu]')`);
      assert.equal(await menuOpen(), false);
      assert.equal(await page.text('.transcript-status'), 'Unsaved changes', 'nothing was saved');
    });
  },

  // The save menu's texts stand out at 4.5:1 or more from their item at
  // rest, under the mouse, with the keyboard focus, and with both.
  async 'save-menu-contrast'() {
    await withTranscript(async (page) => {
      await page.focus('.save-button');
      await press(page, 'Enter');
      await page.waitFor(`document.activeElement?.dataset.format === 'text'`);
      const hover = async (format) => {
        const { x, y } = await page.evaluate(`(() => { const r = document.querySelector('[data-format=${format}]').getBoundingClientRect();
          return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
        await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
        await page.waitFor(`document.querySelector('[data-format=${format}]').matches(':hover')`);
      };
      const measured = [];
      const measure = async (states) => {
        for (const [format, state] of Object.entries(states))
          for (const { text, colour, background } of await textColours(page, `[data-format=${format}]`))
            measured.push({ state, text, ratio: contrast(colour, background) });
      };
      await hover('srt');
      assert.ok(await page.evaluate(`document.activeElement.matches(':focus-visible')`), 'the focus shows');
      await measure({ text: 'focus', srt: 'hover', vtt: 'rest' });
      await press(page, 'End');
      await hover('vtt');
      await measure({ vtt: 'hover and focus' });
      const low = measured.filter(({ ratio }) => ratio < 4.5);
      assert.deepEqual(low, [], `under 4.5:1: ${low.map(({ state, text, ratio }) => `${text} (${state}) ${ratio.toFixed(2)}`).join(', ')}`);
      assert.deepEqual([...new Set(measured.map(({ state }) => state))].sort(), ['focus', 'hover', 'hover and focus', 'rest']);
    });
  },

  // The first Tab stop is the drop zone's file input, and the zone shows it.
  async 'drop-zone-focus'() {
    await withWorkspace(appBinary, model, async (page) => {
      const zone = await page.evaluate(`(() => {
        const r = document.getElementById('workspace-drop-zone').getBoundingClientRect();
        return { x: r.left - 10, y: r.top - 10, width: r.width + 20, height: r.height + 20, scale: 1 };
      })()`);
      const shot = async () => (await page.send('Page.captureScreenshot', { format: 'png', clip: zone })).data;
      await page.evaluate('document.activeElement.blur()');
      const before = await shot();
      assert.equal(await shot(), before, 'the zone is drawn the same twice');
      await press(page, 'Tab');
      assert.equal(await focused(page), '#workspace-file-input');
      assert.notEqual(await shot(), before, 'the focused zone looks as before');
    });
  },

  // Ctrl+A outside a text field selects nothing; in a text field, its text.
  async 'select-all'() {
    await withWorkspace(appBinary, model, async (page) => {
      await page.evaluate('document.activeElement.blur()');
      await press(page, 'a', CTRL);
      assert.equal(await page.evaluate('getSelection().toString()'), '');
      await page.focus('.record-button');
      await press(page, 'a', CTRL);
      assert.equal(await page.evaluate('getSelection().toString()'), '');
      await page.focus('.prompt-input');
      await page.type('names');
      await press(page, 'a', CTRL);
      const input = `document.querySelector('.prompt-input')`;
      assert.deepEqual(await page.evaluate(`[${input}.selectionStart, ${input}.selectionEnd]`), [0, 5]);
    });
  },
};

const run = cases[caseName];
if (!run) throw new Error(`unknown case ${caseName}`);
await run();
console.log(`${caseName}: passed`);
