// Every check make medium runs on the pictures, by medium_check itself compiled to
// WebAssembly (see scripts/editor.sh): the page writes the layout, the content folder's
// names and the artwork into its memory file system and runs it with make medium's
// arguments, so the answer is the build's, word for word. Only what it says of the
// pictures is taken; the layout's own problems come from the rules module.

import { clear, scriptOf, type Program } from './compiled';

export interface Picture {
  name: string;
  bytes: Uint8Array;
}

// A problem as make medium says it of the file ("NAME: what"), and in the page's words
// ("Artwork 'NAME': what").
export interface PictureProblem {
  build: string;
  said: string;
}

export interface PictureVerdict {
  refusals: PictureProblem[];
  warnings: PictureProblem[];
}

// One run of medium_check: its exit code, what it printed on standard error, and the
// files it wrote (with --out).
export interface Run {
  code: number;
  said: string[];
  read(path: string): Uint8Array | null;
}

export class PictureChecks {
  private module: Promise<Program> | null = null;
  private said: string[] = [];

  // Runs medium_check with `args` on fresh folders: /in holding `files`, /content the
  // content folder's names (empty files), /made empty for what it writes. The demo's
  // notice and icon are in /res.
  async run(args: string[], files: Record<string, Uint8Array | string>, content: string[]): Promise<Run> {
    this.module ??= scriptOf('check-source', 'createCheck')({
      print: () => undefined,
      printErr: (t) => this.said.push(t),
    });
    const m = await this.module;
    for (const dir of ['/in', '/content', '/made']) {
      clear(m.FS, dir);
      m.FS.mkdirTree(dir);
    }
    for (const path of content) {
      const slash = path.lastIndexOf('/');
      if (slash > 0) m.FS.mkdirTree('/content/' + path.slice(0, slash));
      m.FS.writeFile('/content/' + path, '');
    }
    for (const [path, bytes] of Object.entries(files)) {
      m.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      m.FS.writeFile(path, bytes);
    }
    this.said = [];
    const code = m.callMain(args);
    return {
      code,
      said: this.said,
      read: (path) => {
        try {
          return m.FS.readFile(path);
        } catch {
          return null;
        }
      },
    };
  }

  // What make medium says of the pictures for this layout and content.
  async judge(layout: string, content: string[], pictures: Pictures): Promise<PictureVerdict> {
    const given = pictureInputs(layout, pictures);
    const run = await this.run([...given.options, ...given.operands], given.files, content);
    const verdict: PictureVerdict = { refusals: [], warnings: [] };
    for (const line of run.said) {
      const said = /^medium: (refused|warning): (.*)$/.exec(line);
      if (!said) continue;
      for (const { path, name, label } of given.named) {
        if (!said[2].startsWith(path + ': ')) continue;
        // The picture's own name, not its place in the module's files.
        const what = said[2].slice(path.length + 2).replaceAll(path, name);
        (said[1] === 'refused' ? verdict.refusals : verdict.warnings)
          .push({ build: `${name}: ${what}`, said: `${label} '${name}': ${what}` });
        break;
      }
    }
    return verdict;
  }
}

// The pictures a medium is made of: the artwork, and those the publisher may leave to
// the kit (the 2x artwork, the completion notice and the icon).
export interface Pictures {
  artwork: Picture;
  artwork2x: Picture | null;
  notice: Picture | null;
  icon: Picture | null;
}

// What make medium gives medium_check for these pictures and this layout: the files
// written into the module (/in), its options and operands (the demo's notice and icon
// where none is given), and the path, name and label of each picture given.
export function pictureInputs(layout: string, p: Pictures) {
  const files: Record<string, Uint8Array | string> = { '/in/layout.ini': layout };
  const named: { path: string; name: string; label: string }[] = [];
  const put = (picture: Picture | null, folder: string, label: string, otherwise = '') => {
    if (!picture) return otherwise;
    const path = `/in/${folder}/${safe(picture.name)}`;
    files[path] = picture.bytes;
    named.push({ path, name: picture.name, label });
    return path;
  };
  const options = ['--layout', '/in/layout.ini', '--content', '/content'];
  const artwork2x = put(p.artwork2x, 'artwork2x', 'Artwork at 2x');
  if (artwork2x) options.push('--artwork2x', artwork2x);
  const operands = [put(p.artwork, 'artwork', 'Artwork'), put(p.notice, 'notice', 'Completion notice', '/res/notice.gif'),
    put(p.icon, 'icon', 'Icon', '/res/MAINICON.ico'), 'http://www.example.com/'];
  return { files, options, operands, named };
}

// A file's name as a name in the module's folder: a slash would make it a path.
export const safe = (name: string) => name.replaceAll('/', '_') || 'picture';
