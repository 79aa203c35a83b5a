// What the OpenMP runtime says it took from the environment when it loaded.
// OMP_DISPLAY_ENV=VERBOSE only makes libgomp print its settings; it changes
// none of them, so a process started with it runs as users get it.
export const DISPLAY_ENV = { OMP_DISPLAY_ENV: 'VERBOSE' };

// Waits for the runtime's settings in the application's output (Qt Core
// loads it at the start; were it not, it would load with ggml's CPU back
// end, when the workspace makes the speech service) and returns them by
// name, e.g. { GOMP_SPINCOUNT: '3000', ... }.
export async function openMpSettings(app, timeoutMs = 60000) {
  const end = 'OPENMP DISPLAY ENVIRONMENT END';
  await app.waitForOutput(end, timeoutMs);
  const output = app.output();
  const block = output.slice(output.indexOf('OPENMP DISPLAY ENVIRONMENT BEGIN'), output.indexOf(end));
  return Object.fromEntries([...block.matchAll(/^\s*([A-Z_]+)\s*=\s*'([^']*)'/gm)].map((m) => [m[1], m[2]]));
}

// The spin count the application chooses when the user sets none.
export const APPLICATION_SPIN_COUNT = '3000';
