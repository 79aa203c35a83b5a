// `cmake --install` into a temporary prefix: the desktop entry passes
// desktop-file-validate and names a program and an icon that are there, the
// icon comes in every size, the program finds its own libraries and ggml's
// CPU modules beside it, started from bin/ it shows its first page, and with
// a model in place its workspace's speech service runs one of those modules,
// whose threads wait as ggml's own rather than OpenMP's.
// Usage: node install.mjs <cmake> <build-folder> <model>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, realpathSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch } from './lib/cdp.mjs';
import { assertRunsCpuModuleFrom, withWorkspace } from './lib/workspace_home.mjs';

const [cmake, build, model] = process.argv.slice(2);
const prefix = mkdtempSync(join(tmpdir(), 'quorvel-install-'));

// Width and height from a PNG's header.
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString(), 'PNG', `${file} is a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

try {
  execFileSync(cmake, ['--install', build, '--prefix', prefix], { stdio: 'pipe' });

  const entryFile = join(prefix, 'share/applications/quorvel.desktop');
  const validation = execFileSync('desktop-file-validate', [entryFile], { encoding: 'utf8' });
  assert.equal(validation, '', `desktop-file-validate:\n${validation}`);
  const entry = Object.fromEntries(readFileSync(entryFile, 'utf8').split('\n').filter((l) => l.includes('=')).map((l) => l.split(/=(.*)/s).slice(0, 2)));

  const program = join(prefix, 'bin', entry.Exec.split(' ')[0]);
  assert.ok(statSync(program).mode & 0o111, `${program} is executable`);

  const icons = join(prefix, 'share/icons/hicolor');
  assert.ok(existsSync(join(icons, 'scalable/apps', `${entry.Icon}.svg`)), 'the scalable icon');
  for (const size of [16, 24, 32, 48, 64, 128, 256])
    assert.deepEqual(pngSize(join(icons, `${size}x${size}/apps`, `${entry.Icon}.png`)), [size, size]);

  const folder = join(realpathSync(program), '..');
  const libraries = execFileSync('ldd', [realpathSync(program)], { encoding: 'utf8' });
  assert.ok(!libraries.includes('not found'), libraries);
  for (const name of ['libwhisper', 'libggml.so', 'libggml-base'])
    assert.match(libraries, new RegExp(`${name}\\S* => ${folder}/`), `${name} from the installed folder`);
  const modules = readdirSync(folder).filter((f) => /^libggml-cpu-.*\.so$/.test(f));
  assert.ok(modules.length > 0, `ggml's CPU modules beside the program: ${readdirSync(folder)}`);
  for (const module of modules) {
    const linked = execFileSync('ldd', [join(folder, module)], { encoding: 'utf8' });
    assert.ok(!linked.includes('not found'), linked);
    assert.match(linked, new RegExp(`libggml-base\\S* => ${folder}/`), `${module} finds ggml's base beside it`);
  }

  const app = await launch(program);
  await app.close();

  await withWorkspace(program, model, (page, { app: withModel }) => assertRunsCpuModuleFrom(withModel, folder));
} finally {
  rmSync(prefix, { recursive: true, force: true });
}
console.log('install: passed');
