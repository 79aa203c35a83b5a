// The application as a desktop window under a private X server (Xvfb), for
// the end-to-end cases that need one: the X server with the network cut off,
// the environment that puts the application on it, screenshots of the
// window, and the wait for its page to settle on screen.
import { createServer } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';
import { startXServer } from './xserver.mjs';

// Without a window manager the window opens at the screen's corner.
export const window = { width: 1000, height: 700 };
// The page's background, and the root window's colour around the window.
export const page = [32, 32, 32];
export const white = [255, 255, 255];
export const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// Every `step`th pixel of every `step`th row from row `top` on: [x, y, colour].
export function* sampled(image, step, top = 0) {
  for (let y = top; y < image.height; y += step)
    for (let x = 0; x < image.width; x += step) yield [x, y, image.pixel(x, y)];
}

// Pixels of the page below the menu bar that are not the page background: its text.
export function pageInk(image) {
  let ink = 0;
  for (const [, , colour] of sampled(image, 2, 40)) if (!same(colour, page) && !same(colour, white)) ink++;
  return ink;
}

export async function until(what, check, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Beside the X server, the network cut off at a proxy that drops every
// connection: the update check and the model download fail at once, online or
// not, and the first page comes to rest. A download under way, or a request
// left hanging, would keep it moving (its spinner turns).
export async function withXServer(body, { windowManager = false } = {}) {
  const x = await startXServer({ windowManager });
  const proxy = createServer((connection) => connection.destroy());
  try {
    await new Promise((resolve, reject) => proxy.once('error', reject).listen(0, '127.0.0.1', resolve));
    const address = `http://127.0.0.1:${proxy.address().port}`;
    x.offline = { http_proxy: address, https_proxy: address, no_proxy: '', NO_PROXY: '' };
    await body(x);
  } finally {
    proxy.close();
    await x.close();
  }
}

export const onX = (x) => ({ env: { QT_QPA_PLATFORM: 'xcb', DISPLAY: x.display, ...x.offline } });
export const windowShot = (x) => x.screenshot(0, 0, window.width, window.height);
// The first page is on screen and has settled (unchanged over half a second).
export async function pageOnScreen(x) {
  let previous = null;
  let unchanged = 0;
  await until('the first page on screen', async () => {
    const shot = await windowShot(x);
    unchanged = previous && previous.data.equals(shot.data) ? unchanged + 1 : 0;
    previous = shot;
    return pageInk(shot) > 200 && unchanged >= 5;
  }, 90000);
}
// A click on an empty part of the page gives the window the keyboard focus.
export const focusPage = (x) => x.xdotool('mousemove', String(window.width - 20), String(window.height - 20), 'click', '1');
