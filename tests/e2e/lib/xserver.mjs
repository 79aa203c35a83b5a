// A private X server (Xvfb) for the tests that only a real X server can show:
// Qt's own menus, key shortcuts, and what reaches the screen frame by frame.
// Screenshots and recordings come from ffmpeg's x11grab as raw RGB; xdotool
// drives mouse and keyboard. The root window is white, so a window that
// shows nothing yet is told apart from one painted black.
import { execFile, execFileSync, spawn } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
// A helper that hangs (X server starved) fails its step instead of the whole
// test's time. It is killed outright: ffmpeg, asked to stop, first waits for
// the frame it is reading.
const helperTimeoutMs = 30000;

// An RGB image; pixel(x, y) gives [r, g, b].
export class Image {
  constructor(width, height, data) {
    Object.assign(this, { width, height, data });
  }

  pixel(x, y) {
    const i = (y * this.width + x) * 3;
    return [this.data[i], this.data[i + 1], this.data[i + 2]];
  }
}

// With `windowManager`, openbox runs on it, as on a user's desktop: it
// decorates, places and focuses the windows.
export async function startXServer({ width = 1280, height = 800, windowManager = false } = {}) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-wr'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let log = '';
  server.stderr.on('data', (d) => { log += d; });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.once('exit', (code) => reject(new Error(`Xvfb exited (${code}): ${log}`)));
    server.once('error', reject);
  });
  const display = `:${number}`;
  const env = { ...process.env, DISPLAY: display };
  const manager = windowManager ? await startWindowManager(env) : null;
  const grabArgs = (x, y, w, h) => ['-loglevel', 'error', '-f', 'x11grab', '-draw_mouse', '0', '-video_size', `${w}x${h}`];
  return {
    display,
    width,
    height,
    async screenshot(x, y, w, h) {
      const { stdout } = await run('ffmpeg', [...grabArgs(x, y, w, h), '-i', `${display}.0+${x},${y}`, '-frames:v', '1',
        '-f', 'rawvideo', '-pix_fmt', 'rgb24', 'pipe:1'], { encoding: 'buffer', maxBuffer: w * h * 3 + 1024, env, timeout: helperTimeoutMs, killSignal: 'SIGKILL' });
      return new Image(w, h, stdout);
    },
    // Calls onFrame(image, index) for every frame of the area until stop()
    // is called; grabbedAt(index) is when the frame was grabbed (ms since the
    // epoch, as Date.now), once known: a busy machine may deliver a frame
    // long after it was grabbed.
    record(x, y, w, h, onFrame, framerate = 60) {
      // Every grabbed frame goes out once, raw on stdout and as a line with
      // its grab time (microseconds) on fd 3.
      const grabber = spawn('ffmpeg', [...grabArgs(x, y, w, h), '-framerate', String(framerate), '-i', `${display}.0+${x},${y}`,
        '-copyts', '-map', '0', '-fps_mode', 'passthrough', '-enc_time_base', '-1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', 'pipe:1',
        '-map', '0', '-fps_mode', 'passthrough', '-enc_time_base', '-1', '-f', 'framecrc', 'pipe:3'], { stdio: ['ignore', 'pipe', 'inherit', 'pipe'], env });
      const size = w * h * 3;
      let chunks = [];
      let length = 0;
      let frameIndex = 0;
      grabber.stdout.on('data', (chunk) => {
        chunks.push(chunk);
        length += chunk.length;
        if (length < size) return;
        let pending = Buffer.concat(chunks, length);
        for (; pending.length >= size; pending = pending.subarray(size)) onFrame(new Image(w, h, pending.subarray(0, size)), frameIndex++);
        chunks = pending.length ? [pending] : [];
        length = pending.length;
      });
      const grabTimes = [];
      let crcText = '';
      grabber.stdio[3].on('data', (chunk) => {
        crcText += chunk;
        const lines = crcText.split('\n');
        crcText = lines.pop();
        // "stream, dts, pts, duration, size, crc" in the input's time base (microseconds).
        for (const line of lines) if (!line.startsWith('#')) grabTimes.push(Number(line.split(',')[2]) / 1000);
      });
      const ended = new Promise((resolve) => grabber.once('exit', resolve));
      return {
        grabbedAt: (index) => grabTimes[index],
        async stop() {
          grabber.kill('SIGINT');
          await ended;
        },
      };
    },
    xdotool(...args) {
      return execFileSync('xdotool', args, { env, encoding: 'utf8', timeout: helperTimeoutMs });
    },
    xprop(...args) {
      return execFileSync('xprop', args, { env, encoding: 'utf8', maxBuffer: 16 << 20, timeout: helperTimeoutMs });
    },
    async close() {
      manager?.kill('SIGKILL');
      const exited = new Promise((resolve) => (server.exitCode !== null ? resolve() : server.once('exit', resolve)));
      server.kill('SIGTERM');
      const timer = setTimeout(() => server.kill('SIGKILL'), helperTimeoutMs);
      await exited;
      clearTimeout(timer);
    },
  };
}

// openbox, once it has taken the screen (the root window names its check
// window). On a loaded machine it has been seen to end at once with exit
// code 1; it is started again then, three times at the most.
async function startWindowManager(env) {
  for (let attempt = 1; ; attempt++) {
    const manager = spawn('openbox', ['--sm-disable'], { stdio: ['ignore', 'ignore', 'pipe'], env });
    let log = '';
    manager.stderr.on('data', (d) => { log += d; });
    let failure;
    manager.once('error', (error) => { failure = error; });
    const deadline = Date.now() + helperTimeoutMs;
    for (;;) {
      if (failure) throw new Error(`openbox did not start: ${failure.message}`);
      if (manager.exitCode !== null) {
        if (attempt < 3) break;
        throw new Error(`openbox exited (${manager.exitCode}): ${log}`);
      }
      const { stdout } = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env }).catch(() => ({ stdout: '' }));
      if (stdout.includes('window id')) return manager;
      if (Date.now() > deadline) {
        manager.kill('SIGKILL');
        throw new Error(`openbox did not take the screen: ${log}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    console.log(`openbox exited (${manager.exitCode}), starting it again: ${log.trim()}`);
  }
}
