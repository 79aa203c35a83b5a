// The application as built runs ggml's CPU module of its own build tree,
// whose threads wait as the patched source has them (third_party/patches),
// not as OpenMP's would; the installed program's case is in install.mjs.
// Usage: node ggml_threads.mjs <quorvel-binary> <model> <folder-of-the-build's-modules>
import { assertRunsCpuModuleFrom, withWorkspace } from './lib/workspace_home.mjs';

const [appBinary, modelPath, modules] = process.argv.slice(2);

await withWorkspace(appBinary, modelPath, (page, { app }) => assertRunsCpuModuleFrom(app, modules));
console.log('ggml_threads: passed');
