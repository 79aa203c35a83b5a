// The wait of ggml's OpenMP threads in the application as built: the spin
// count the application chooses reaches the runtime, and a setting of the
// user's own wins over it.
// Usage: node openmp_wait.mjs <quorvel-binary> <model> <case>
import assert from 'node:assert/strict';
import { withWorkspace } from './lib/workspace_home.mjs';
import { APPLICATION_SPIN_COUNT, DISPLAY_ENV, openMpSettings } from './lib/openmp.mjs';

const [appBinary, modelPath, caseName] = process.argv.slice(2);

// The user's environment, and what the runtime must have taken from it.
const cases = {
  'application-default': { env: {}, expected: { GOMP_SPINCOUNT: APPLICATION_SPIN_COUNT } },
  'user-spin-count': { env: { GOMP_SPINCOUNT: '777' }, expected: { GOMP_SPINCOUNT: '777' } },
  'user-wait-policy': {
    env: { OMP_WAIT_POLICY: 'PASSIVE' },
    expected: { OMP_WAIT_POLICY: 'PASSIVE', GOMP_SPINCOUNT: '0' },
  },
};

const { env, expected } = cases[caseName] ?? assert.fail(`unknown case ${caseName}`);
// Whatever the test runner's own environment holds, the case's is the user's.
for (const name of ['GOMP_SPINCOUNT', 'OMP_WAIT_POLICY']) delete process.env[name];
await withWorkspace(appBinary, modelPath, async (page, { app }) => {
  const settings = await openMpSettings(app);
  for (const [name, value] of Object.entries(expected)) assert.equal(settings[name], value, `${name} in ${JSON.stringify(settings)}`);
}, { ...DISPLAY_ENV, ...env });
console.log(`openmp_wait ${caseName}: passed`);
