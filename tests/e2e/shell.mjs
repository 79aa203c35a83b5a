// End-to-end tests of the application shell in the real application.
// Usage: node shell.mjs <quorvel-binary> <quorvel-e2e-app-binary> <case>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { inflateSync } from 'node:zlib';
import { launch } from './lib/cdp.mjs';
import { assertIconsDraw } from './lib/icons.mjs';
import { launchQuorvel, sparseModel, startReleaseService, workspaceShown } from './lib/quorvel.mjs';

const [appBinary, controlledBinary, caseName] = process.argv.slice(2);

// The pixels of an 8-bit RGB or RGBA PNG, as CDP's screenshots are.
function decodePng(buffer) {
  let offset = 8;
  let width, height, channels;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('ascii', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, '8-bit samples');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, `colour type ${body[9]}`);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      pixels[y * stride + x] = (value + predictor) & 0xff;
    }
  }
  return { width, height, pixel: (x, y) => [...pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3)] };
}

// Chooses main-menu items of the controlled application through its FIFO.
function menuControl(app, fifo) {
  let answered = 0;
  return async (identifier) => {
    writeFileSync(fifo, `${identifier}\n`);
    const expected = `triggered ${identifier}`;
    const deadline = Date.now() + 10000;
    while (app.output().split(expected).length - 1 <= answered) {
      if (Date.now() > deadline) throw new Error(`menu item ${identifier} was not triggered:\n${app.output()}`);
      await sleep(20);
    }
    answered++;
  };
}

async function withApp(binary, options, body) {
  const app = await launch(binary, options);
  try {
    await body(app.page, app);
  } finally {
    await app.close();
  }
}

const startupPage = '[data-startup-layout] .release-frame';

const cases = {
  // The first page is the start-up page, in its own layout.
  async 'first-page'() {
    await withApp(appBinary, {}, async (page) => {
      await page.waitFor(`!!document.querySelector(${JSON.stringify(startupPage)})`);
      assert.equal(await page.evaluate('document.title'), 'Quorvel');
      assert.equal(await page.evaluate('location.pathname'), '/');
      assert.equal(await page.evaluate('document.activeElement?.tagName'), 'H1', 'the heading has the focus');
    });
  },

  // Around and behind the page everything is RGB 32, 32, 32.
  async 'dark-background'() {
    await withApp(appBinary, {}, async (page) => {
      await page.waitFor(`!!document.querySelector(${JSON.stringify(startupPage)})`);
      const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
      const shot = decodePng(Buffer.from(data, 'base64'));
      assert.ok(shot.width > 700 && shot.height > 500, `screenshot of ${shot.width} x ${shot.height}`);
      for (const [x, y] of [[2, 2], [shot.width - 3, shot.height - 3], [shot.width - 3, 2], [2, shot.height - 3]])
        assert.deepEqual(shot.pixel(x, y), [32, 32, 32], `pixel at ${x}, ${y}`);
    });
  },

  // Headings are bold in the packaged font's own bold face, with no font on
  // the system (fontconfig sees none): real bold text is wider than regular.
  async 'bold-headings'() {
    const folder = mkdtempSync(join(tmpdir(), 'quorvel-e2e-fonts-'));
    const config = join(folder, 'fonts.conf');
    writeFileSync(config, `<?xml version="1.0"?>\n<fontconfig><cachedir>${folder}</cachedir></fontconfig>\n`);
    try {
      await withApp(appBinary, { env: { FONTCONFIG_FILE: config } }, async (page) => {
        await page.waitFor(`!!document.querySelector(${JSON.stringify(startupPage)} + ' h1')`);
        const widths = JSON.parse(await page.evaluate(`(() => {
          const heading = getComputedStyle(document.querySelector('h1'));
          const context = document.createElement('canvas').getContext('2d');
          const width = (weight) => {
            context.font = weight + ' 40px ' + heading.fontFamily;
            return context.measureText('Quorvel heading').width;
          };
          return JSON.stringify({ weight: heading.fontWeight, bold: width('bold'), regular: width('normal') });
        })()`));
        assert.equal(widths.weight, '700');
        assert.ok(widths.bold > widths.regular * 1.05, `bold ${widths.bold} against regular ${widths.regular}`);
      });
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  },

  // The menu's About opens the About page from the workspace (not during
  // start-up), and its button returns to the workspace.
  async 'about-menu'() {
    const folder = mkdtempSync(join(tmpdir(), 'quorvel-e2e-menu-'));
    const fifo = join(folder, 'menu');
    execFileSync('mkfifo', [fifo]);
    try {
      // The release service keeps start-up waiting a moment.
      const release = await startReleaseService({ delayMs: 3000 });
      const app = await launchQuorvel(controlledBinary, {
        release, model: sparseModel(folder), env: { QUORVEL_E2E_MENU_FIFO: fifo },
      });
      try {
        const { page } = app;
        const choose = menuControl(app, fifo);
        await page.waitFor(`!!document.querySelector(${JSON.stringify(startupPage)})`);

        await choose('quorvel.action.about');
        await sleep(300);
        assert.ok(await page.evaluate(`!!document.querySelector(${JSON.stringify(startupPage)})`), 'start-up ignores the menu');

        await workspaceShown(page);
        const historyBefore = await page.evaluate('history.length');

        await choose('quorvel.action.about');
        await page.waitFor(`!!document.querySelector('[data-main-layout] pre.about-text')`);
        await page.waitFor(`location.pathname === '/about' && history.length === ${historyBefore + 1}`);
        assert.match(await page.text('.about-version'), /^Version \d+\.\d+\.\d+$/);
        await assertIconsDraw(page, 'About page', []);
        assert.match(await page.text('pre.about-text'), /whisper\.cpp/);

        await page.click('button.about-return');
        await workspaceShown(page);
        await page.waitFor(`location.pathname === '/workspace' && history.length === ${historyBefore + 2}`);
      } finally {
        await app.close();
        await release.close();
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  },
};

const run = cases[caseName];
if (!run) throw new Error(`unknown case ${caseName}`);
await run();
console.log(`${caseName}: passed`);
