// The build's side of the page's tests: what medium_check says of a layout, the window
// it describes, the medium make medium builds, and a zip's entries beside a folder's.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const top = new URL('../..', import.meta.url).pathname;
export const pageFile = process.env.EDITOR_PAGE ?? join(top, 'build-editor/layout-editor.html');
export const mediumCheck = process.env.MEDIUM_CHECK ?? join(top, 'build/medium_check');
export const kit = join(top, 'examples/publisher');

// What medium_check says of a layout (named layout.ini, in a folder of its own, as the
// page names it) with an artwork and a content folder: its exit code and its lines, and
// with `out` the form it writes there.
export function checkLayout(dir, layout, { artwork, content, out, cwd } = {}) {
  const where = cwd ?? mkdtempSync(join(dir, 'check-'));
  writeFileSync(join(where, 'layout.ini'), readFileSync(layout));
  const args = ['--layout', 'layout.ini', '--content', content];
  if (out) args.push('--out', out);
  const r = spawnSync(mediumCheck, [...args, artwork, join(top, 'res/notice.gif'),
    join(top, 'res/MAINICON.ico'), 'http://www.example.com/'], { cwd: where, encoding: 'utf8' });
  return { code: r.status, said: r.stderr.split('\n').filter((l) => l.startsWith('medium: ')) };
}

// The form a layout makes: what the launchers carry of its window.
export function formOf(dir, layout, inputs) {
  const out = mkdtempSync(join(dir, 'form-'));
  const r = checkLayout(dir, layout, { ...inputs, out });
  if (r.code !== 0) throw new Error(r.said.join('\n'));
  return readFileSync(join(out, 'form'), 'utf8');
}

// The example's medium as make medium builds it, with the launchers the page is given
// (build-launchers, made first if need be); answers the folder, built once per identity.
const built = new Map();
export function builtExample(dir, identity) {
  const key = JSON.stringify(identity);
  if (!built.has(key)) built.set(key, buildExample(dir, identity));
  return built.get(key);
}

function buildExample(dir, identity) {
  const build = process.env.BUILD ?? 'build';
  execFileSync(join(top, 'scripts/launchers.sh'), [join(top, 'build-launchers')], {
    env: { ...process.env, SETUP_HOST_BUILD: join(top, build) }, stdio: 'ignore' });
  const out = mkdtempSync(join(dir, 'built-'));
  const built = spawnSync(join(top, 'scripts/medium.sh'), [], {
    cwd: top, encoding: 'utf8',
    env: { ...process.env, OUT: out, BUILD: build, LAYOUT: join(kit, 'layout.ini'), ARTWORK: join(kit, 'artwork.png'),
      ARTWORK2X: join(kit, 'artwork2x.png'), CONTENT: join(kit, 'content'), COMPANY: identity.company,
      PRODUCT: identity.product, VERSION: identity.version },
  });
  if (built.status !== 0) throw new Error(built.stderr);
  return join(out, 'root');
}

// Each file of a zip and of a folder as "path mode sha256", sorted.
export function zipAndFolder(zipFile, folder) {
  const listed = execFileSync('python3', ['-c', `
import hashlib, os, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for i in z.infolist():
    if not i.filename.endswith('/'):
        print(i.filename, oct(i.external_attr >> 16 & 0o777), hashlib.sha256(z.read(i)).hexdigest())
root = sys.argv[2]
for d, _, files in os.walk(root):
    for f in files:
        p = os.path.join(d, f)
        print('built', os.path.relpath(p, root), oct(os.stat(p).st_mode & 0o777),
              hashlib.sha256(open(p, 'rb').read()).hexdigest())
`, zipFile, folder], { encoding: 'utf8' }).trim().split('\n');
  return {
    zip: listed.filter((l) => !l.startsWith('built ')).sort(),
    folder: listed.filter((l) => l.startsWith('built ')).map((l) => l.slice(6)).sort(),
  };
}
