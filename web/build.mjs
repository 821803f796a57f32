// Builds the page into dist/: the page and worker bundled with esbuild, velkor-sim's
// WebAssembly module from the wasm preset, the repository's examples, and the service
// worker with the list of the page's files.
//   VELKOR_WASM_DIR  the module's folder (default ../build/wasm/web)
//   VELKOR_WEB_DIST  where the page goes (default dist)
import { build } from 'esbuild';
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const wasmDir = process.env.VELKOR_WASM_DIR ?? join(here, '..', 'build', 'wasm', 'web');
const examplesDir = join(here, '..', 'examples');
const dist = process.env.VELKOR_WEB_DIST ?? join(here, 'dist');

rmSync(dist, { recursive: true, force: true });
mkdirSync(join(dist, 'examples'), { recursive: true });

const common = { bundle: true, minify: true, target: 'es2022', logLevel: 'warning',
                 legalComments: 'none' };
await build({ ...common, entryPoints: [join(here, 'src', 'main.js')], format: 'esm',
              outfile: join(dist, 'main.js') });
await build({ ...common, entryPoints: [join(here, 'src', 'worker.js')], format: 'iife',
              outfile: join(dist, 'worker.js') });
for (const file of ['index.html', 'style.css', 'help.css']) {
  cpSync(join(here, 'src', file), join(dist, file));
}

// The help: the page's own, and the manual's sections a route author needs, as text, so
// that they are there offline too.
const docsDir = join(here, '..', 'docs');
const escapeHtml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;')
  .replace(/>/g, '&gt;');
function manualSections(file, numbers) {
  const parts = readFileSync(join(docsDir, file), 'utf8').split(/^(?=## )/m);
  return parts.filter((part) => (numbers === null && part.startsWith('#')) ||
                                numbers?.some((n) => part.startsWith(`## ${n}.`)));
}
const sections = [...manualSections('manual.md', [5, 6, 7, 8]),
                  ...manualSections('scenario-format.md', null)];
const helpSections = sections.map((section, i) => {
  const [heading, ...rest] = section.split('\n');
  return `<h2 id="s${i + 1}">${escapeHtml(heading.replace(/^#+ /, ''))}</h2>\n` +
         `<pre>${escapeHtml(rest.join('\n').trim())}</pre>`;
});
const helpIndex = `<ul>${sections.map((section, i) =>
  `<li><a href="#s${i + 1}">${escapeHtml(section.split('\n')[0].replace(/^#+ /, ''))}</a></li>`)
  .join('')}</ul>`;
writeFileSync(join(dist, 'help.html'), readFileSync(join(here, 'src', 'help.html'), 'utf8')
  .replace('<!-- sections -->', `${helpIndex}\n${helpSections.join('\n')}`));
for (const file of ['velkor.js', 'velkor.wasm']) {
  cpSync(join(wasmDir, file), join(dist, file));
}

// The examples, with their titles for the menu.
const examples = [];
for (const file of readdirSync(examplesDir).filter((name) => name.endsWith('.toml')).sort()) {
  const text = readFileSync(join(examplesDir, file), 'utf8');
  cpSync(join(examplesDir, file), join(dist, 'examples', file));
  const title = /^title\s*=\s*"([^"]*)"/m.exec(text)?.[1] ?? '';
  examples.push({ file, title });
}
writeFileSync(join(dist, 'examples', 'index.json'), `${JSON.stringify(examples, null, 1)}\n`);

// Every file of the page, and a version from their contents, for the service worker.
function filesIn(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesIn(join(folder, entry.name)) : [join(folder, entry.name)]);
}
const files = filesIn(dist).map((file) => relative(dist, file)).sort();
const hash = createHash('sha256');
for (const file of files) hash.update(file).update(readFileSync(join(dist, file)));
const version = hash.digest('hex').slice(0, 16);
writeFileSync(join(dist, 'sw.js'),
  `const VERSION = ${JSON.stringify(version)};\n` +
  `const FILES = ${JSON.stringify(['./', ...files])};\n` +
  readFileSync(join(here, 'src', 'sw.js'), 'utf8'));
console.log(`velkor web page built in ${relative(process.cwd(), dist) || '.'} (version ${version})`);
