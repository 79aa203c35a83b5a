// End-to-end proof of the component UI contract in the real web view.
// Usage: node ui_contract.mjs <test-host-binary> <case>
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { launch, rendererPids } from './lib/cdp.mjs';

const [host, caseName] = process.argv.slice(2);

async function waitUntil(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

function tempFile(bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'quorvel-e2e-file-'));
  const path = join(dir, 'sample <"quoted">.bin');
  writeFileSync(path, bytes);
  return { path, sha: createHash('sha256').update(bytes).digest('hex'), cleanup: () => rmSync(dir, { recursive: true, force: true }) };
}

const cases = {
  // The page re-renders every 200 ms; text being typed and the caret stay.
  async typing(page) {
    await page.waitFor(`Number(document.querySelector('#ticks').textContent) > 0`);
    await page.focus('#notes');
    await page.evaluate(`(() => { const t = document.querySelector('#notes'); t.setSelectionRange(t.value.length, t.value.length); })()`);
    const ticksBefore = Number(await page.text('#ticks'));
    for (const word of [' one', ' two', ' three']) {
      await page.type(word);
      await sleep(250);
    }
    assert.equal(await page.evaluate(`document.querySelector('#notes').value`), 'initial notes one two three');
    assert.ok(Number(await page.text('#ticks')) >= ticksBefore + 2, 'the page kept re-rendering while typing');

    await page.focus('#prompt');
    await page.type('abcdef');
    for (let i = 0; i < 3; i++) await page.press('ArrowLeft', 'ArrowLeft', 37);
    await sleep(700);
    await page.type('X');
    await sleep(450);
    assert.equal(await page.evaluate(`document.querySelector('#prompt').value`), 'abcXdef');
    assert.equal(await page.evaluate(`document.querySelector('#prompt').selectionStart`), 4, 'the caret stayed where the user put it');
    await page.waitForText('#prompt-echo', 'abcXdef');
  },

  // What the page draws into a text box is the box's default value: a box
  // the user never changed does not count as changed, so Chromium has no
  // form state of its own to save for it. A box the user changed still
  // shows a value the page draws later.
  async values(page) {
    const boxes = `[...document.querySelectorAll('#prompt, #notes')]`;
    const followsDefault = `((box) => { const copy = box.cloneNode(); copy.defaultValue = 'probe'; return copy.value === 'probe'; })`;
    const state = () => page.evaluate(`${boxes}.map((box) => [box.value, ${followsDefault}(box)])`);
    await page.click('#fill-form');
    await page.waitForText('#prompt-echo', 'prompt from the page');
    assert.deepEqual(await state(), [['prompt from the page', true], ['notes from the page', true]]);

    for (const box of ['#prompt', '#notes']) {
      await page.focus(box);
      await page.evaluate(`(() => { const box = document.querySelector('${box}'); box.setSelectionRange(box.value.length, box.value.length); })()`);
      await page.type(' typed');
    }
    await page.click('h1');
    await page.waitForText('#notes-echo', 'notes from the page typed');
    assert.deepEqual(await state(), [['prompt from the page typed', false], ['notes from the page typed', false]]);

    await page.click('#fill-form');
    await page.waitForText('#notes-echo', 'notes from the page');
    assert.deepEqual((await state()).map(([value]) => value), ['prompt from the page', 'notes from the page']);
  },

  async events(page) {
    await page.click('#clicker span');
    await page.click('#clicker');
    await page.waitForText('#click-count', '2');

    await page.click('#flag');
    await page.waitForText('#flag-state', 'off');
    await page.waitForText('#flag-changes', '1');

    await page.focus('#keys');
    await page.press('Escape', 'Escape', 27);
    await page.waitForText('#last-key', 'Escape');

    // Focus leaving a group reaches it; moving within it, or into it, does not.
    for (const [target, left] of [['#group-first', '0'], ['#group-second', '0'], ['#clicker', '1'], ['#group-second', '1'], ['#prompt', '2']]) {
      await page.focus(target);
      await page.waitForText('#focus-left', left);
    }

    await page.focus('#prompt');
    await page.type('typed');
    await page.waitForText('#prompt-echo', 'typed');

    await page.focus('#notes');
    await page.evaluate(`document.querySelector('#notes').select()`);
    await page.type('changed');
    assert.equal(await page.text('#notes-echo'), 'initial notes', 'a change binding waits for the change event');
    await page.click('h1');
    await page.waitForText('#notes-echo', 'changed');
  },

  async file(page) {
    const small = tempFile(randomBytes(300 * 1024 + 17));
    try {
      await page.setFiles('#file', [small.path]);
      await page.waitForText('#file-sha', small.sha);
      assert.equal(await page.text('#file-name'), 'sample <"quoted">.bin');
      assert.equal(await page.text('#file-read'), String(300 * 1024 + 17));
      assert.equal(await page.text('#file-native'), '', 'a file set by the debugger has no known path');
    } finally {
      small.cleanup();
    }
    // Whole chunks only: the read past the end finds nothing and adds nothing.
    const whole = tempFile(randomBytes(2 * 1024 * 1024));
    try {
      await page.setFiles('#file', [whole.path]);
      await page.waitForText('#file-sha', whole.sha);
      assert.equal(await page.text('#file-read'), String(2 * 1024 * 1024));
    } finally {
      whole.cleanup();
    }
    const big = tempFile(Buffer.alloc(16 * 1024 * 1024 + 1));
    try {
      await page.setFiles('#file', [big.path]);
      await page.waitFor(`document.querySelector('#file-error').textContent.includes('exceeds the maximum')`);
      assert.equal(await page.text('#file-read'), '0');
    } finally {
      big.cleanup();
    }
  },

  async 'native-path'(page, pick) {
    await page.click('#file');
    await page.waitForText('#file-sha', pick.sha);
    assert.equal(await page.text('#file-native'), pick.path);
  },

  async scripts(page) {
    await page.click('#call-ok');
    await page.waitForText('#js-result', '|42');
    await page.click('#call-fail');
    await page.waitForText('#js-error', 'deliberate script failure');
    await page.click('#call-reject');
    await page.waitForText('#js-error', 'deliberate rejection');
  },

  async 'handler-error'(page) {
    await page.click('#throw');
    await page.waitForText('#error-count', '1');
    await page.click('#clicker');
    await page.waitForText('#click-count', '1');
  },

  async hostile(page) {
    assert.equal(await page.evaluate(`document.querySelectorAll('#hostile *').length`), 0);
    assert.equal(await page.evaluate(`document.querySelector('#hostile').textContent`),
      `<script>window.pwned=1</script>"quoted" 'single' & \u{1F600} end`);
    assert.equal(await page.evaluate(`typeof window.pwned`), 'undefined');
  },

  async navigation(page) {
    await page.evaluate(`window.__sameDocument = true`);
    const historyLength = await page.evaluate('history.length');
    await page.click('#go-second');
    await page.waitForText('h1', 'Second');
    assert.equal(await page.evaluate(`document.querySelector('.frame').dataset.layout`), 'other');
    assert.equal(await page.evaluate('location.href'), 'quorvel://app/second');
    assert.equal(await page.evaluate('history.length'), historyLength + 1);
    await page.waitFor(`document.activeElement === document.querySelector('h1')`);
    await page.click('#go-home');
    await page.waitForText('h1', 'Contract');
    await page.evaluate('history.back()');
    await page.waitForText('h1', 'Second');
    assert.equal(await page.evaluate('window.__sameDocument'), true, 'no navigation reloaded the page');
  },

  // A killed renderer is logged and replaced; the page comes back at the
  // same address with the state C++ kept, and the focus where it was.
  async 'renderer-crash'(page, pick, app) {
    await page.click('#go-second');
    await page.waitForText('h1', 'Second');
    await page.click('#go-home');
    await page.waitForText('h1', 'Contract');
    await page.focus('#prompt');
    await page.type('kept');
    await page.waitForText('#prompt-echo', 'kept');
    await page.click('#clicker');
    await page.waitForText('#click-count', '1');
    assert.equal(await page.evaluate('document.activeElement.id'), 'clicker');

    const renderers = rendererPids(app.child.pid);
    assert.equal(renderers.length, 1, `one renderer process: ${renderers}`);
    process.kill(renderers[0], 'SIGKILL');
    await waitUntil('the crash to be logged', () => /renderer process (crashed|was killed)/.test(app.output()));

    page = await app.reconnect();
    await page.waitForText('#click-count', '1');
    assert.equal(await page.evaluate('document.activeElement.id'), 'clicker', 'the focus is back on the control that had it');
    assert.equal(await page.evaluate(`document.querySelector('#prompt').value`), 'kept');
    assert.equal(await page.text('#prompt-echo'), 'kept');
    assert.equal(await page.evaluate('location.href'), 'quorvel://app/');
    await page.click('#clicker');
    await page.waitForText('#click-count', '2');
    assert.notDeepEqual(rendererPids(app.child.pid), renderers, 'a new renderer');
  },

  // A patch that throws in the page is answered by a full render: what the
  // page showed wrongly is replaced and later patches apply again.
  async 'patch-failure'(page, pick, app) {
    await page.waitFor(`Number(document.querySelector('#ticks').textContent) > 0`);
    await page.evaluate(`(() => {
      document.querySelector('#click-count').textContent = 'stale';
      const data = Object.getOwnPropertyDescriptor(CharacterData.prototype, 'data');
      Object.defineProperty(Text.prototype, 'data', {
        configurable: true,
        get() { return data.get.call(this); },
        set() { delete Text.prototype.data; throw new Error('injected patch failure'); },
      });
    })()`);
    await waitUntil('the failure to be logged', () => app.output().includes('injected patch failure'));
    await page.waitForText('#click-count', '0');
    const ticks = Number(await page.text('#ticks'));
    await page.waitFor(`Number(document.querySelector('#ticks').textContent) > ${ticks}`);
    await page.click('#clicker');
    await page.waitForText('#click-count', '1');
  },

  // The context menu offers the editing actions in text fields, Copy on selected
  // text, nothing elsewhere.
  async 'context-menu'(page, pick, app) {
    const rightClick = async (selector) => {
      const box = await page.evaluate(`(() => {
        const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      })()`);
      for (const type of ['mousePressed', 'mouseReleased'])
        await page.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'right', clickCount: 1 });
    };
    const menus = () => app.output().split('\n').filter((line) => line.startsWith('menu: ')).map((line) => line.slice(6).replaceAll('&', ''));
    for (const elsewhere of ['h1', '#clicker', '#hostile']) await rightClick(elsewhere);
    await rightClick('#prompt');
    await waitUntil('a context menu', () => menus().length > 0);
    await rightClick('#notes');
    await waitUntil('a second context menu', () => menus().length > 1);
    // Selected text outside a field: Copy alone.
    await page.evaluate(`getSelection().selectAllChildren(document.querySelector('h1'))`);
    await rightClick('h1');
    await waitUntil('a third context menu', () => menus().length > 2);
    await sleep(300);
    assert.deepEqual(menus(), [...Array(2).fill('Cut|Copy|Paste|Select all'), 'Copy']);
  },

  // Only the packaged page: no other address, no inline script, no fetch.
  async policy(page) {
    await page.evaluate(`window.__sameDocument = true; location.href = 'http://127.0.0.1:9/'`);
    await sleep(500);
    assert.equal(await page.evaluate('location.href'), 'quorvel://app/');
    assert.equal(await page.evaluate('window.__sameDocument'), true);
    await page.evaluate(`document.body.insertAdjacentHTML('beforeend', '<img src="data:," onerror="window.pwned = 1"><img src="data:x" onload="window.pwned = 2">')`);
    await sleep(300);
    assert.equal(await page.evaluate('typeof window.pwned'), 'undefined', 'inline handlers are blocked');
    const fetched = await page.evaluate(`fetch('http://127.0.0.1:9/').then(() => 'fetched', () => 'blocked')`);
    assert.equal(fetched, 'blocked');
  },
};

async function main() {
  const run = cases[caseName];
  if (!run) throw new Error(`unknown case ${caseName}; cases: ${Object.keys(cases).join(', ')}`);
  const pick = caseName === 'native-path' ? tempFile(randomBytes(200 * 1024)) : null;
  const app = await launch(host, { env: pick ? { QUORVEL_TESTHOST_PICK: pick.path } : {} });
  try {
    await run(app.page, pick, app);
    console.log(`ok ${caseName}`);
  } catch (error) {
    console.error(`not ok ${caseName}: ${error.stack}\n--- application output ---\n${app.output()}`);
    process.exitCode = 1;
  } finally {
    await app.close();
    pick?.cleanup();
  }
}

await main();
