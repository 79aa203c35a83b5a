// The e2e application on the workspace in a window on a private X server
// managed by openbox, for the cases that use the keyboard alone: every key
// is typed by xdotool, and the page is only looked at over CDP.
//
//   await withKeyboardWindow({ app, model, speech }, async ({ x, app, page }) => { ... });
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { withOutput } from './cdp.mjs';
import { focusPage, pageOnScreen, until, withXServer } from './desktop.mjs';
import { launchToWorkspace, transcribeFile } from './quorvel.mjs';

// The focused element, as a selector of its tag and classes (or its id), or
// 'nothing' when no element of the page shows the focus: the body has it,
// or the page has lost it.
export const FOCUSED = `(() => {
  const e = document.activeElement;
  if (!document.hasFocus() || !e || e === document.body) return 'nothing';
  return e.id ? '#' + e.id : e.tagName.toLowerCase() + [...e.classList].map((c) => '.' + c).join('');
})()`;

// The focused element as the user meets it: whether Tab could reach it
// (enabled, in the page's order) and whether any of it shows in the window.
export const FOCUS_SEEN = `(() => {
  const e = document.activeElement;
  const name = ${FOCUSED};
  if (name === 'nothing') return { name, stop: false, shown: false };
  const r = e.getBoundingClientRect();
  return { name, stop: e.tabIndex >= 0 && !e.disabled,
    shown: r.width > 0 && r.height > 0 && r.bottom > 0 && r.top < innerHeight && r.right > 0 && r.left < innerWidth };
})()`;

// The application's window, given the keyboard focus as the window manager
// gives it (no click, which would move the focus inside the page).
export function activateWindow(x) {
  const window = x.xdotool('search', '--sync', '--onlyvisible', '--name', '^Quorvel$').trim().split('\n')[0];
  x.xdotool('windowactivate', '--sync', window);
  return window;
}

// The e2e application on the workspace, with `speech` transcribed when
// given, until the player shows. With `answerSaves` (the default) its save
// dialogs are answered at once in a folder of the test's, and clipboard
// changes are printed by the application ("clipboard <JSON text>");
// without, the system's save dialog shows. With `keepFocus` the window gets
// the keyboard focus and the page keeps its own where the page put it;
// otherwise a click gives the window the focus and nothing in the page has it.
export async function withKeyboardWindow({ app: binary, model, speech, answerSaves = true, keepFocus = false }, body) {
  await withXServer(async (x) => {
    const saveFolder = mkdtempSync(join(tmpdir(), 'quorvel-keyboard-'));
    const env = { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display, ...(answerSaves ? { QUORVEL_E2E_SAVE_FOLDER: saveFolder } : {}) };
    const app = await launchToWorkspace(binary, { model, env });
    try {
      await withOutput(app, async () => {
        await app.page.waitFor(`document.body.hasAttribute('data-drop-zone-wired')`, 30000);
        if (speech) {
          await transcribeFile(app.page, resolve(speech), 360000);
          await app.page.waitFor(`!!document.querySelector('.player')`, 30000);
        }
        await pageOnScreen(x);
        if (keepFocus) activateWindow(x);
        else focusPage(x);
        await until('the page to have the keyboard focus', () => app.page.evaluate('document.hasFocus()'));
        if (!keepFocus) await app.page.evaluate('document.activeElement.blur()');
        await body({ x, app, page: app.page, saveFolder });
      });
    } finally {
      await app.close();
      rmSync(saveFolder, { recursive: true, force: true });
    }
  }, { windowManager: true });
}

// Presses `key` on the X server's keyboard and waits until the focus has
// moved from the element that had it; gives where it went.
export async function moveFocus(x, page, key) {
  const holder = '(document.hasFocus() ? document.activeElement : null)';
  const before = await page.evaluate(`(window.focusBefore = ${holder}, ${FOCUSED})`);
  x.xdotool('key', key);
  await until(`${key} to move the focus from ${before}`, () => page.evaluate(`${holder} !== window.focusBefore`), 10000);
  return page.evaluate(FOCUSED);
}

// Tab until an element that `selector` matches has the focus (at most `limit` presses).
export async function tabTo(x, page, selector, limit = 30) {
  const reached = `document.hasFocus() && document.activeElement.matches(${JSON.stringify(selector)})`;
  for (let presses = 0; !(await page.evaluate(reached)); presses++) {
    assert.ok(presses < limit, `${selector} was not reached in ${limit} presses of Tab`);
    await moveFocus(x, page, 'Tab');
  }
}

// Waits until the focus is on `selector`, failing with where it is instead.
export async function focusComesTo(page, selector, what, timeoutMs = 10000) {
  let now;
  await until(`the focus on ${selector} ${what}`, async () => (now = await page.evaluate(FOCUSED)) === selector, timeoutMs)
    .catch(() => assert.fail(`${what} the focus is on ${now}, not ${selector}`));
}

// Two animation frames from now: what a key moved and scrolled has been drawn.
export const drawn = (page) => page.evaluate('new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))');
