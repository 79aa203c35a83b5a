// End-to-end tests of the workspace's segment editor, synchronised playback,
// copy and save, in the real application with a generated model.
// Usage: node editor.mjs <quorvel-e2e-app-binary> <model> <speech-file> <case>
// The player needs PulseAudio's null sink (scripts/pulse-env).
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { assertIconsDraw } from './lib/icons.mjs';
import { withWorkspace } from './lib/workspace_home.mjs';

const [appBinary, model, speech, caseName] = process.argv.slice(2);

const status = '.status-line .status-text';
const rows = '.segment-list .segment-row';

// The workspace with the speech transcribed and its audio in the player;
// `beforeImport` sees the empty workspace first; `env` adds to the application's environment.
async function withTranscript(body, beforeImport = async () => {}, env = {}) {
  const saveFolder = mkdtempSync(join(tmpdir(), 'quorvel-e2e-saved-'));
  try {
    await withWorkspace(appBinary, model, async (page, { app }) => {
      await beforeImport(page);
      await page.setFiles('#workspace-file-input', [speech]);
      await page.waitForText(status, 'Transcription finished.', 240000);
      await page.waitFor(`!!document.querySelector('.player .play-button')`, 10000);
      await body(page, app, saveFolder);
    }, {
      QUORVEL_E2E_SAVE_FOLDER: saveFolder,
      // Nothing may reach the internet: addresses that refuse at once.
      QUORVEL_E2E_RELEASE_URL: 'http://127.0.0.1:9/',
      QUORVEL_E2E_MODEL_URL: 'http://127.0.0.1:9/',
      ...env,
    });
  } finally {
    rmSync(saveFolder, { recursive: true, force: true });
  }
}

async function openEditor(page) {
  await page.click('button.editor-toggle');
  await page.waitFor(`document.querySelectorAll(${JSON.stringify(rows)}).length > 0`);
}

// Indices of the highlighted rows.
function highlighted(page) {
  return page.evaluate(`[...document.querySelectorAll(${JSON.stringify(rows)})]
    .map((row, i) => row.querySelector('.segment-time.playing') ? i : -1).filter((i) => i >= 0)`);
}

// Whether the row lies wholly inside the visible part of every scrolling box around it.
function rowInView(page, index) {
  return page.evaluate(`(() => {
    const row = document.getElementById('segment-row-${index}');
    const r = row.getBoundingClientRect();
    for (let box = row.parentElement; box; box = box.parentElement) {
      const style = getComputedStyle(box);
      if (!/(auto|scroll)/.test(style.overflowY)) continue;
      const b = box.getBoundingClientRect();
      if (r.top < b.top - 1 || r.bottom > b.bottom + 1) return false;
    }
    return r.top >= -1 && r.bottom <= window.innerHeight + 1;
  })()`);
}

function positionSeconds(page) {
  return page.evaluate(`Number(document.querySelector('.player-slider').value)`);
}

// Moves the slider as a drag would: a new value and an input event.
function slideTo(page, seconds) {
  return page.evaluate(`(() => {
    const slider = document.querySelector('.player-slider');
    slider.value = '${seconds}';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  })()`);
}

// A PulseAudio daemon of this test's own with a null sink, so that neither
// other audio nor Qt's choice of output keeps the application's sound from
// the recorded monitor. The recording asks for a long latency, so that it
// does not keep the sink's latency short as a user's machine would not.
// `body(env, heard)` gets the environment that points a client at it and
// heard(from, to): the loudest sample that arrived from the monitor between
// two Date.now() times (up to 2 s after it was played).
async function withOwnPulse(body) {
  const folder = mkdtempSync(join(tmpdir(), 'quorvel-e2e-pulse-'));
  const env = { ...process.env, PULSE_RUNTIME_PATH: folder, PULSE_SERVER: `unix:${join(folder, 'native')}` };
  const daemon = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '--load=module-null-sink sink_name=monitored', `--load=module-native-protocol-unix socket=${join(folder, 'native')} auth-anonymous=1`],
  { env: { ...env, XDG_RUNTIME_DIR: folder }, stdio: 'ignore' });
  let recorder;
  try {
    for (let i = 0; spawnSync('pactl', ['info'], { env }).status !== 0; i++) {
      assert.ok(i < 100, 'the test\'s PulseAudio daemon did not start');
      await sleep(100);
    }
    recorder = spawn('parec', ['-d', 'monitored.monitor', '--format=s16le', '--rate=16000', '--channels=1',
      '--latency-msec=2000'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
    const chunks = [];
    let odd = Buffer.alloc(0);
    recorder.stdout.on('data', (data) => {
      const bytes = Buffer.concat([odd, data]);
      const usable = bytes.length & ~1;
      odd = bytes.subarray(usable);
      let peak = 0;
      for (let i = 0; i < usable; i += 2) peak = Math.max(peak, Math.abs(bytes.readInt16LE(i)));
      chunks.push({ at: Date.now(), peak });
    });
    const heard = (from, to) => chunks.filter(({ at }) => at >= from && at <= to).reduce((m, { peak }) => Math.max(m, peak), 0);
    await body({ PULSE_SERVER: env.PULSE_SERVER }, heard);
  } finally {
    recorder?.kill();
    daemon.kill();
    rmSync(folder, { recursive: true, force: true });
  }
}

// The next line the application printed that starts with `prefix`, after `seen` earlier ones.
async function printed(app, prefix, seen) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const lines = app.output().split('\n').filter((line) => line.startsWith(prefix));
    if (lines.length > seen) return lines[seen].slice(prefix.length);
    if (Date.now() > deadline) throw new Error(`the application printed no "${prefix}" line`);
    await sleep(50);
  }
}

// SubRip or WebVTT cues as ffmpeg reads them: [{ start, end, text }].
function cuesByFfmpeg(file, format) {
  const decoded = spawnSync('ffmpeg', ['-nostdin', '-v', 'error', '-i', file, '-map', '0', '-c:s', 'ass', '-f', 'null', '-']);
  assert.equal(decoded.status, 0, `ffmpeg could not read ${file}: ${decoded.stderr}`);
  assert.equal(decoded.stderr.toString(), '', `ffmpeg complained about ${file}`);
  const remuxed = spawnSync('ffmpeg', ['-nostdin', '-v', 'error', '-i', file, '-f', format, '-']);
  assert.equal(remuxed.status, 0, `${remuxed.stderr}`);
  return parseCues(remuxed.stdout.toString().replace(/\r/g, ''));
}

// "hh:mm:ss,mmm" or, as ffmpeg writes WebVTT under an hour, "mm:ss.mmm".
function milliseconds(timestamp) {
  const [seconds, millis] = timestamp.trim().split(/[.,]/);
  return seconds.split(':').reduce((total, field) => total * 60 + Number(field), 0) * 1000 + Number(millis);
}

function parseCues(text) {
  return text.replace(/^WEBVTT\n\n/, '').split('\n\n').filter((block) => block.trim()).map((block) => {
    const lines = block.split('\n');
    const timing = lines.findIndex((line) => line.includes(' --> '));
    const [start, end] = lines[timing].split(' --> ').map(milliseconds);
    return { start, end, text: lines.slice(timing + 1).join(' ') };
  });
}

const cases = {
  // Typing in a segment while the audio plays: the 200 ms ticks re-render the
  // page but never touch what is being typed; the highlight follows the play
  // head and its row is brought into view; a segment's time seeks there.
  async 'edit-while-playing'() {
    await withTranscript(async (page, app) => {
      await openEditor(page);
      const count = await page.evaluate(`document.querySelectorAll(${JSON.stringify(rows)}).length`);
      assert.ok(count >= 12, `${count} segments`);

      await page.click('button.play-button');
      await page.waitFor(`!!document.querySelector('.segment-time.playing')`, 10000);
      // The ticks move the slider and the shown time together, and what they
      // draw leaves the controls unchanged as far as the user goes: each still
      // shows its default value (else Chromium saves every text box's text
      // about once a second while the audio plays).
      const shown = new Set();
      for (const started = Date.now(); shown.size < 3;) {
        assert.ok(Date.now() - started < 10000, `the shown time did not move on: ${[...shown]}`);
        const [time, seconds, unchanged] = await page.evaluate(`[
          document.querySelector('.player-time').textContent,
          Math.floor(Number(document.querySelector('.player-slider').value)),
          [...document.querySelectorAll('.segment-text, .player-slider')].every((control) => {
            const copy = control.cloneNode();
            copy.defaultValue = control.type === 'range' ? '0' : 'probe';
            return copy.value === copy.defaultValue;
          })]`);
        assert.equal(time, `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`);
        assert.ok(unchanged, 'a control drawn by the page counts as changed by the user');
        shown.add(time);
        await sleep(100);
      }
      const area = '#segment-row-1 textarea';
      const original = await page.evaluate(`document.querySelector('${area}').value`);
      await page.evaluate(`(() => { const a = document.querySelector('${area}'); a.focus();
        a.setSelectionRange(a.value.length, a.value.length); })()`);
      // Key by key until the position ticks have redrawn the player a few times.
      let typed = '';
      const positions = new Set([await positionSeconds(page)]);
      const words = 'and more words typed while the audio plays ';
      while (positions.size < 4) {
        assert.ok(typed.length < 400, `no playback ticks while typing: ${[...positions]}`);
        const char = words[typed.length % words.length];
        await page.type(char);
        typed += char;
        positions.add(await positionSeconds(page));
        await sleep(30);
      }
      assert.equal(await page.evaluate(`document.querySelector('${area}').value`), original + typed);
      assert.equal(await page.evaluate(`document.activeElement === document.querySelector('${area}')`), true);
      assert.equal(await page.evaluate(`document.querySelector('${area}').selectionStart`), (original + typed).length);

      // The edit reaches the transcript when the box loses the focus.
      await page.press('Tab', 'Tab', 9);
      await page.waitForText('.transcript-status', 'Unsaved changes');

      // The highlight moves on with the audio, from the first row to the second.
      await slideTo(page, 2.7);
      await page.waitFor(`!!document.querySelector('#segment-row-0 .segment-time.playing')`, 5000);
      await page.waitFor(`!!document.querySelector('#segment-row-1 .segment-time.playing')`, 30000);
      assert.deepEqual(await highlighted(page), [1]);

      // A seek near the end: the last rows become highlighted and are scrolled into view.
      const last = count - 1;
      const lastStart = await page.evaluate(`(() => {
        const [h, m, s] = document.querySelector('#segment-row-${last} .segment-time').textContent.split(' - ')[0].split(':').map(Number);
        return h * 3600 + m * 60 + s; })()`);
      await page.evaluate(`document.querySelector('.transcript-body, .segment-list').scrollTop = 0`);
      await slideTo(page, lastStart + 0.5);
      await page.waitFor(`!!document.querySelector('#segment-row-${last} .segment-time.playing')`, 5000);
      assert.ok(await rowInView(page, last), 'the highlighted row was scrolled into view');

      // A click on a segment's time seeks there and plays it.
      await page.click('#segment-row-2 .segment-time');
      await page.waitFor(`!!document.querySelector('#segment-row-2 .segment-time.playing')`, 5000);
      const start = await page.evaluate(`document.querySelector('#segment-row-2 .segment-time').textContent.split(' - ')[0]`);
      const [h, m, s] = start.split(':').map(Number);
      const at = await positionSeconds(page);
      assert.ok(at >= h * 3600 + m * 60 + s && at < h * 3600 + m * 60 + s + 2, `position ${at} s after seeking to ${start}`);
      assert.ok(await rowInView(page, 2));
      assert.equal(await page.evaluate(`document.querySelector('.play-button').title`), 'Pause');
    });
  },

  // Play, pause, play again, as a user listening through the recording
  // does, back to the start while paused whenever the speech is near its
  // end: each play keeps up with the clock and is heard, however often it
  // was paused before.
  async 'play-pause-keeps-time'() {
    await withOwnPulse(async (pulse, heard) => {
      await withTranscript(async (page) => {
        const button = `document.querySelector('.play-button').title`;
        // A sink that no stream held may have rendered up to 2 s of silence
        // ahead; the player takes that wait once, as it loads the audio.
        await sleep(2500);
        const results = [];
        for (let cycle = 1; cycle <= 8; cycle++) {
          // The fixture speaks for its first 5.5 s only.
          if ((await positionSeconds(page)) > 3) {
            await slideTo(page, 0);
            // The shown time changes once the application has moved the player.
            await page.waitFor(`document.querySelector('.player-time').textContent === '0:00'`, 5000);
          }
          const before = await positionSeconds(page);
          await page.click('button.play-button');
          const started = Date.now();
          await page.waitFor(`${button} === 'Pause'`, 5000);
          await sleep(2000 - (Date.now() - started));
          await page.click('button.play-button');
          const paused = Date.now();
          await page.waitFor(`${button} === 'Play'`, 5000);
          // Past the recording's latency, so that what arrives belongs to this play only.
          await sleep(2500);
          const gained = (await positionSeconds(page)) - before;
          const wall = (paused - started) / 1000;
          const loudest = heard(started, Date.now());
          results.push(`cycle ${cycle}: ${gained.toFixed(2)} s in ${wall.toFixed(2)} s, loudest ${loudest}`);
          const report = results.join('; ');
          assert.ok(Math.abs(gained - wall) < 0.4, `the position did not keep up with the clock: ${report}`);
          assert.ok(loudest > 1000, `only silence reached the sink: ${report}`);
        }
        console.log(results.join('\n'));
      }, undefined, pulse);
    });
  },

  // Copy, then save as text, SubRip and WebVTT; each file is read back, and
  // the subtitles also by ffmpeg, cue for cue.
  async 'copy-and-save'() {
    await withTranscript(async (page, app, saveFolder) => {
      await openEditor(page);
      // Text that would read as a timing line once wrapped in SubRip.
      const area = '#segment-row-0 textarea';
      await page.evaluate(`(() => { const a = document.querySelector('${area}'); a.focus();
        a.setSelectionRange(a.value.length, a.value.length); })()`);
      await page.type(' then 00:00:05,000 --> 00:00:09,000 & <b>');
      await page.press('Tab', 'Tab', 9);
      await page.waitForText('.transcript-status', 'Unsaved changes');
      const segments = await page.evaluate(`[...document.querySelectorAll('.segment-row textarea')].map((a) => a.value.trim().split(/\\s+/).join(' '))`);
      await page.click('button.editor-toggle');
      await page.waitFor(`!!document.querySelector('.transcript-text')`);
      const shown = await page.text('.transcript-text');

      await page.click('button.copy-button');
      assert.equal(JSON.parse(await printed(app, 'clipboard ', 0)), shown);
      await page.waitFor(`document.querySelector('button.copy-button').textContent.includes('Copied')`);

      const saved = {};
      let dialogs = 0;
      for (const format of ['text', 'srt', 'vtt']) {
        await page.waitFor(`!document.querySelector('button.save-button').disabled`, 10000);
        await page.click('button.save-button');
        const item = `.save-menu button[data-format=${format}]`;
        await page.waitFor(`!!document.querySelector(${JSON.stringify(item)})`);
        await page.click(item);
        const name = await printed(app, 'save dialog ', dialogs++);
        assert.match(name, new RegExp(`^transcription-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.${format === 'text' ? 'txt' : format}$`));
        const path = join(saveFolder, name);
        await page.waitFor(`document.querySelector(${JSON.stringify(status)}).textContent.endsWith(${JSON.stringify(` saved to ${path}`)})`, 10000);
        saved[format] = path;
      }
      assert.equal(await page.text('.transcript-status'), 'Saved');
      assert.equal(readdirSync(saveFolder).length, 3);

      const bytes = Object.fromEntries(Object.entries(saved).map(([format, path]) => [format, readFileSync(path)]));
      for (const [format, content] of Object.entries(bytes))
        assert.notDeepEqual([...content.subarray(0, 3)], [0xef, 0xbb, 0xbf], `${format} starts with a byte-order mark`);
      assert.equal(bytes.text.toString('utf8'), shown, 'the text file holds the shown text');

      for (const [format, muxer] of [['srt', 'srt'], ['vtt', 'webvtt']]) {
        const own = parseCues(bytes[format].toString('utf8'));
        const read = cuesByFfmpeg(saved[format], muxer);
        assert.equal(own.length, segments.length, `${format}: one cue per segment`);
        assert.equal(read.length, own.length, `${format}: ffmpeg reads every cue`);
        read.forEach((cue, i) => {
          assert.equal(cue.start, own[i].start, `${format} cue ${i + 1} start`);
          assert.equal(cue.end, own[i].end, `${format} cue ${i + 1} end`);
        });
        const plain = (text) => text.replace(/\u2060/g, '').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&');
        own.forEach((cue, i) => assert.equal(plain(cue.text), segments[i], `${format} cue ${i + 1} text`));
      }
    });
  },
  // Long transcripts: a segment's text box grows to its text, as it is typed
  // and as it is drawn again; rows out of sight are drawn lazily, yet Tab
  // still walks every row in order, and a tall row that was never drawn
  // comes wholly into view when the play head reaches it.
  async 'long-rows'() {
    await withTranscript(async (page) => {
      await openEditor(page);
      const count = await page.evaluate(`document.querySelectorAll(${JSON.stringify(rows)}).length`);
      assert.ok(count >= 12, `${count} segments`);
      const last = count - 1;
      const texts = [
        { row: 1, what: 'three lines', text: 'Three lines of text in one segment, as a long sentence wraps in a box that is narrow. '.repeat(2) },
        { row: 2, what: 'line breaks', text: 'first\nsecond\nthird\nfourth\n' },
        { row: last, what: 'many lines', text: 'Many words make many lines in this box. '.repeat(6) },
      ];
      // Lines the box needs and how many it shows, all of them in view.
      const lines = (row) => page.evaluate(`(() => {
        const a = document.querySelector('#segment-row-${row} textarea');
        const style = getComputedStyle(a);
        const lineHeight = parseFloat(style.lineHeight);
        const inner = a.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
        const needed = a.scrollHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
        return { shown: Math.floor(inner / lineHeight + 0.01), needed: Math.round(needed / lineHeight), cut: a.scrollHeight > a.clientHeight + 1 };
      })()`);
      const expectAllShown = async (when) => {
        for (const { row, what, text } of texts) {
          const box = await lines(row);
          assert.equal(box.cut, false, `${what} ${when}: text cut off (${JSON.stringify(box)})`);
          // As many lines as the text, plus at most one for the caret after it.
          const minimum = what === 'line breaks' ? 5 : 3;
          assert.ok(box.shown >= minimum && box.shown <= box.needed + 1, `${what} ${when}: ${JSON.stringify(box)}`);
        }
        const short = await lines(0);
        assert.ok(short.shown <= 2, `a one-line segment takes ${short.shown} lines`);
      };

      for (const { row, text } of texts) {
        await page.evaluate(`(() => { const a = document.querySelector('#segment-row-${row} textarea'); a.focus(); a.select(); })()`);
        await page.send('Input.insertText', { text });
        await page.evaluate(`document.activeElement.blur()`);
      }
      await page.waitForText('.transcript-status', 'Unsaved changes');
      await expectAllShown('as typed');

      // Drawn again from the transcript: the rows are new elements.
      await page.click('button.editor-toggle');
      await page.waitFor(`!!document.querySelector('.transcript-text')`);
      await openEditor(page);
      for (const { row, text } of texts)
        assert.equal(await page.evaluate(`document.querySelector('#segment-row-${row} textarea').value`), text);
      assert.equal(await page.evaluate(`document.getElementById('segment-row-${last}').getBoundingClientRect().top > innerHeight`), true,
        'the last row starts out of sight');

      // Tab from the first row's time through every row, in order.
      await page.evaluate(`document.querySelector('#segment-row-0 .segment-time').focus()`);
      const order = [];
      for (let i = 0; i < 2 * count; ++i) {
        order.push(await page.evaluate(`(() => { const e = document.activeElement;
          return e.closest('.segment-row').id + ' ' + e.className.split(' ')[0]; })()`));
        if (i < 2 * count - 1) await page.press('Tab', 'Tab', 9);
      }
      assert.deepEqual(order, Array.from({ length: 2 * count },
        (_, i) => `segment-row-${Math.floor(i / 2)} ${i % 2 ? 'segment-text' : 'segment-time'}`));
      await expectAllShown('drawn again');

      // The play head reaches the tall last row, never drawn since it was made.
      await page.click('#segment-row-0 .segment-time');
      await page.waitFor(`!!document.querySelector('#segment-row-0 .segment-time.playing')`, 5000);
      await page.click('button.editor-toggle');
      await openEditor(page);
      await page.evaluate(`document.querySelector('.transcript-content').scrollTop = 0`);
      const lastStart = await page.evaluate(`(() => {
        const [h, m, s] = document.querySelector('#segment-row-${last} .segment-time').textContent.split(' - ')[0].split(':').map(Number);
        return h * 3600 + m * 60 + s; })()`);
      await slideTo(page, lastStart + 0.5);
      await page.waitFor(`!!document.querySelector('#segment-row-${last} .segment-time.playing')`, 5000);
      await page.waitFor(`(() => { const r = document.getElementById('segment-row-${last}').getBoundingClientRect();
        return r.height > 150; })()`, 5000);
      assert.ok(await rowInView(page, last), 'the tall highlighted row was scrolled wholly into view');

      // The shown text of a long transcript comes in pieces, and those out of
      // sight are not laid out: the page still holds the whole text, and
      // selecting it selects all of it, with no line added between pieces.
      const long = (row) => `Row ${row} has words enough to fill the shown text with line after line. `.repeat(30).trim();
      for (let row = 3; row < 8; ++row) {
        await page.evaluate(`(() => { const a = document.querySelector('#segment-row-${row} textarea'); a.focus(); a.select(); })()`);
        await page.send('Input.insertText', { text: long(row) });
        await page.evaluate(`document.activeElement.blur()`);
      }
      await page.click('button.editor-toggle');
      await page.waitFor(`!!document.querySelector('.transcript-text')`);
      // Back at the top, with frames drawn since: the last piece is skipped.
      await page.evaluate(`document.querySelector('.transcript-content').scrollTop = 0`);
      await page.evaluate(`new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))`);
      const shown = await page.evaluate(`(() => {
        const text = document.querySelector('.transcript-text');
        const last = text.lastElementChild;
        const bottom = document.querySelector('.transcript-content').getBoundingClientRect().bottom;
        getSelection().selectAllChildren(text);
        return { pieces: text.children.length, lastOutOfSight: last.getBoundingClientRect().top > bottom,
                 lastHolds: last.textContent.includes('Row 7 has words'),
                 whole: text.textContent, selected: getSelection().toString() };
      })()`);
      assert.ok(shown.pieces > 1 && shown.lastOutOfSight && shown.lastHolds, JSON.stringify({ ...shown, whole: undefined, selected: undefined }));
      for (let row = 3; row < 8; ++row) assert.ok(shown.whole.includes(long(row)), `row ${row} is in the shown text`);
      assert.equal(shown.selected, shown.whole);
      // A screen reader reads the text out of sight too.
      await page.send('Accessibility.enable');
      const { nodes } = await page.send('Accessibility.getFullAXTree');
      assert.ok(nodes.some((node) => node.role?.value === 'StaticText' && String(node.name?.value).includes('Row 7 has words')),
        'the last piece is in the accessibility tree');
    });
  },
};

cases.icons = async () => {
  // Every icon of the workspace, in each state that shows it.
  await withTranscript(async (page) => {
    await assertIconsDraw(page, 'transcript', ['.editor-toggle .toolbar-icon', '.copy-button .toolbar-icon',
      '.save-button .toolbar-icon', '.clear-button', '.play-button']);
    await page.click('button.play-button');
    await page.waitFor(`document.querySelector('.play-button').title === 'Pause'`, 10000);
    await assertIconsDraw(page, 'playing', ['.play-button']);
    await page.click('button.play-button');
    await openEditor(page);
    await page.evaluate(`document.querySelector('#segment-row-0 textarea').focus()`);
    await page.type(' edited');
    await page.press('Tab', 'Tab', 9);
    await page.waitForText('.transcript-status', 'Unsaved changes');
    await page.click('button.clear-button');
    await page.waitFor(`!!document.querySelector('.dialog')`, 10000);
    await assertIconsDraw(page, 'unsaved-changes dialog', ['.dialog-icon']);
  }, (page) => assertIconsDraw(page, 'empty workspace', ['.drop-icon', '.empty-icon']));
};

const run = cases[caseName];
if (!run) throw new Error(`unknown case ${caseName}`);
await run();
console.log(`${caseName}: passed`);
