// The README's screenshot command works: run into a temporary folder, it writes a PNG of
// the page, and leaves the committed picture as it is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repo } from './support.mjs';

test('scripts/web-screenshot.sh writes a picture of the page where it is told', () => {
  const committed = join(repo, 'docs', 'images', 'velkor-web.png');
  const before = readFileSync(committed);
  const folder = mkdtempSync(join(tmpdir(), 'velkor-screenshot-'));
  try {
    const out = join(folder, 'page.png');
    execFileSync('bash', [join(repo, 'scripts', 'web-screenshot.sh'), out], { stdio: 'pipe' });
    const picture = readFileSync(out);
    assert.deepEqual([...picture.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.equal(picture.readUInt32BE(16), 1400);  // the width in the PNG header
    assert.ok(picture.length > 50000, 'a picture with something in it');
    assert.ok(readFileSync(committed).equals(before), 'the committed picture is untouched');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('scripts/web-screenshot.sh refuses a folder or a name that is no PNG before it builds', () => {
  const folder = mkdtempSync(join(tmpdir(), 'velkor-screenshot-'));
  try {
    for (const out of [folder, join(folder, 'page.jpg')]) {
      const run = spawnSync('bash', [join(repo, 'scripts', 'web-screenshot.sh'), out],
                            { encoding: 'utf8' });
      assert.equal(run.status, 2, run.stderr);
      assert.match(run.stderr, /give the file to write, ending in \.png/);
      assert.equal(run.stdout, '', 'nothing built');
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
