// The medium exported from the page: the builder's own programs compiled to
// WebAssembly (medium_check to check and convert, setup_pack to write the launchers,
// the autorun files and SHA256SUMS), run on the page's inputs and the kit's launchers,
// so each file is the one the kit's setup-builder writes for the same inputs. The
// folder is given as a zip; signing SETUP.EXE and writing the ISO image are left to
// osslsigncode and xorriso, as the guide says.
import { clear, scriptOf, type Program } from './compiled';
import { pictureInputs, type PictureChecks, type Pictures } from './pictures';

export interface MediumInputs {
  layout: string;
  pictures: Pictures;
  content: { path: string; file: File }[];
  launchers: Map<string, File>; // SETUP.EXE, SETUP.x86_64, SETUP.aarch64
  company: string;
  product: string;
  version: string;
  label: string;
}

export interface Exported {
  zip: Blob | null;
  said: string[]; // what the builder said: its refusals, if it built nothing
  files: number;
}

// The launchers the export needs, as the kit holds them in launchers/.
export const kLaunchers = ['SETUP.EXE', 'SETUP.x86_64', 'SETUP.aarch64'];

// What medium_check makes of the layout and pictures, written into setup_pack's files
// as the options that carry them: a PNG's colours and holes as made, a JPEG cut to its
// picture, else the file as given (as make medium takes them). Null, with the build's
// refusals, when the checks refuse.
async function carriedParts(checks: PictureChecks, layout: string, pictures: Pictures,
  content: string[], identity: string[]) {
  const given = pictureInputs(layout, pictures);
  const options = [...identity, '--icon-out', '/made/icon.ico', '--out', '/made', ...given.options];
  const checked = await checks.run([...options, ...given.operands], given.files, content);
  if (checked.code !== 0)
    return { parts: null, said: checked.said.filter((l) => l.startsWith('medium: refused: ')), runTargets: [] };
  const made = (name: string) => checked.read('/made/' + name);
  const artwork = made('artwork.jpg') ?? pictures.artwork.bytes;
  const mask = made('artwork-mask.gif');
  const mask2x = made('artwork2x-mask.gif');
  const artwork2x = mask2x ? made('artwork2x.jpg') : pictures.artwork2x?.bytes ?? null;
  const runTargets = new TextDecoder().decode(made('run-targets') ?? new Uint8Array()).split('\n').filter(Boolean);
  const pack = await loadPack();
  for (const dir of ['/parts', '/launchers', '/root']) {
    clear(pack.FS, dir);
    pack.FS.mkdirTree(dir);
  }
  const part = (name: string, bytes: Uint8Array) => {
    pack.FS.writeFile('/parts/' + name, bytes);
    return '/parts/' + name;
  };
  const parts = ['--form', part('form', made('form')!), '--artwork', part('artwork', artwork),
    '--notice', part('notice.gif', pictures.notice?.bytes ?? checked.read('/res/notice.gif')!),
    '--icon', part('icon.ico', made('icon.ico')!)];
  if (mask) parts.push('--artwork-mask', part('mask', mask));
  if (artwork2x) parts.push('--artwork2x', part('artwork2x', artwork2x));
  if (mask2x) parts.push('--artwork2x-mask', part('mask2x', mask2x));
  return { parts, said: [], runTargets, pack };
}

// One use of setup_pack's files at a time: an export and a payload made ahead of a run
// would otherwise empty each other's folders between their steps.
let packTurn: Promise<unknown> = Promise.resolve();
function inTurn<T>(work: () => Promise<T>): Promise<T> {
  const done = packTurn.then(work);
  packTurn = done.catch(() => undefined);
  return done;
}

// The payload a launcher carries for this layout and these pictures, for the launcher
// run in the page; null, with the build's refusals, when the checks refuse.
export function launcherPayload(checks: PictureChecks, layout: string, pictures: Pictures,
  content: string[]): Promise<{ payload: Uint8Array | null; said: string[] }> {
  return inTurn(() => payloadOf(checks, layout, pictures, content));
}

async function payloadOf(checks: PictureChecks, layout: string, pictures: Pictures,
  content: string[]): Promise<{ payload: Uint8Array | null; said: string[] }> {
  const made = await carriedParts(checks, layout, pictures, content, []);
  if (!made.parts) return { payload: null, said: made.said };
  packSaid.length = 0;
  if (made.pack.callMain([...made.parts, '--payload', '/parts/payload']) !== 0)
    return { payload: null, said: ['setup_pack could not write the payload: ' + (packSaid.join(' ') || 'it said nothing')] };
  return { payload: made.pack.FS.readFile('/parts/payload'), said: [] };
}

// Makes the medium's folder with medium_check and setup_pack, and zips it.
export function exportMedium(checks: PictureChecks, inputs: MediumInputs): Promise<Exported> {
  return inTurn(() => mediumOf(checks, inputs));
}

async function mediumOf(checks: PictureChecks, inputs: MediumInputs): Promise<Exported> {
  // 1. The checks, with the build's arguments, writing what the launchers carry.
  const identity = ['--company', inputs.company, '--product', inputs.product, '--version', inputs.version];
  const made = await carriedParts(checks, inputs.layout, inputs.pictures, inputs.content.map((c) => c.path),
    [...identity, '--label', inputs.label]);
  if (!made.parts) return { zip: null, said: made.said, files: 0 };
  const { pack, runTargets } = made;

  // 2. The launchers written, with the content and the medium's own files.
  const packArgs = [...made.parts, ...identity];
  for (const name of kLaunchers) {
    pack.FS.writeFile('/launchers/' + name, new Uint8Array(await inputs.launchers.get(name)!.arrayBuffer()));
    packArgs.push(name === 'SETUP.EXE' ? '--windows' : '--linux', '/launchers/' + name, '/root/' + name);
  }
  for (const { path, file } of inputs.content) {
    const slash = path.lastIndexOf('/');
    if (slash > 0) pack.FS.mkdirTree('/root/' + path.slice(0, slash));
    pack.FS.writeFile('/root/' + path, new Uint8Array(await file.arrayBuffer()));
  }
  packSaid.length = 0;
  if (pack.callMain(packArgs) !== 0 || pack.callMain(['--autorun', '/root', inputs.label, 'linux windows']) !== 0 ||
      pack.callMain(['--sums', '/root']) !== 0) {
    return { zip: null, said: ['setup_pack could not write the medium: ' + (packSaid.join(' ') || 'it said nothing')], files: 0 };
  }
  // 3. The folder as a zip, with the modes make medium gives: what may be run rwxr-xr-x.
  const runnable = new Set(['SETUP.EXE', 'SETUP.x86_64', 'SETUP.aarch64', 'autorun',
    ...runTargets.map((t) => t.replaceAll('\\', '/'))]);
  const entries: ZipEntry[] = [];
  const walk = (dir: string, below: string) => {
    for (const name of pack.FS.readdir(dir).filter((n) => n !== '.' && n !== '..').sort()) {
      const path = below ? below + '/' + name : name;
      if (pack.FS.isDir(pack.FS.stat(dir + '/' + name).mode)) {
        entries.push({ path: path + '/', bytes: new Uint8Array(), mode: 0o40755 });
        walk(dir + '/' + name, path);
      } else {
        entries.push({ path, bytes: pack.FS.readFile(dir + '/' + name), mode: runnable.has(path) ? 0o100755 : 0o100644 });
      }
    }
  };
  walk('/root', '');
  return { zip: zip(entries), said: [], files: entries.filter((e) => !e.path.endsWith('/')).length };
}

let packModule: Promise<Program> | null = null;
// What setup_pack said while writing the medium: the reason, when it could not.
const packSaid: string[] = [];

export function loadPack(): Promise<Program> {
  packModule ??= scriptOf('pack-source', 'createPack')({ print: () => undefined, printErr: (t) => packSaid.push(t) });
  return packModule;
}

// --- a zip archive, stored (the launchers and pictures are compressed already) ---------

interface ZipEntry {
  path: string;
  bytes: Uint8Array;
  mode: number; // Unix mode, kept in the entry's external attributes
}

const crcTable = (() => {
  const t = new Uint32Array(256);
  for (let i = 0; i < 256; ++i) {
    let c = i;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[i] = c >>> 0;
  }
  return t;
})();

function crc32(b: Uint8Array): number {
  let c = 0xffffffff;
  for (let i = 0; i < b.length; ++i) c = crcTable[(c ^ b[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function zip(entries: ZipEntry[]): Blob {
  const parts: BlobPart[] = [];
  const central: Uint8Array[] = [];
  let offset = 0;
  // Every entry dated 1980-01-01 00:00, the earliest a zip holds: the same archive for
  // the same files.
  const time = 0, date = (0 << 9) | (1 << 5) | 1;
  for (const e of entries) {
    const name = new TextEncoder().encode(e.path);
    const crc = crc32(e.bytes);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(6, 0x0800, true);  // names in UTF-8
    local.setUint16(8, 0, true);  // stored
    local.setUint16(10, time, true);
    local.setUint16(12, date, true);
    local.setUint32(14, crc, true);
    local.setUint32(18, e.bytes.length, true);
    local.setUint32(22, e.bytes.length, true);
    local.setUint16(26, name.length, true);
    parts.push(local.buffer, name, e.bytes);
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, (3 << 8) | 20, true);  // made on Unix
    entry.setUint16(6, 20, true);
    entry.setUint16(8, 0x0800, true);
    entry.setUint16(12, time, true);
    entry.setUint16(14, date, true);
    entry.setUint32(16, crc, true);
    entry.setUint32(20, e.bytes.length, true);
    entry.setUint32(24, e.bytes.length, true);
    entry.setUint16(28, name.length, true);
    entry.setUint32(38, (e.mode << 16) >>> 0, true);
    entry.setUint32(42, offset, true);
    const record = new Uint8Array(46 + name.length);
    record.set(new Uint8Array(entry.buffer), 0);
    record.set(name, 46);
    central.push(record);
    offset += 30 + name.length + e.bytes.length;
  }
  const size = central.reduce((n, c) => n + c.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, size, true);
  end.setUint32(16, offset, true);
  parts.push(...central, end.buffer);
  return new Blob(parts, { type: 'application/zip' });
}
