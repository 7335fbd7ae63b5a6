// The build's own layout rules, compiled to WebAssembly (see rules/entry.cpp): the page
// writes layout.ini and the content folder's names into the module's memory file
// system and asks, so every message is the one make medium prints.
import { clear, type MemoryFiles } from './compiled';

export interface Action {
  kind: 'run' | 'open' | 'exit';
  target: string;
  address: boolean;
  parameters: string;
}

export interface CheckedButton {
  id: string;
  line: number;
  place: [number, number, number, number];
  name: string;
  action: Action;
  linux: Action | null;
  thenExit: boolean;
}

export interface WrittenSection {
  id: string; // "" for [window]
  line: number;
  keys: Record<string, string>;
  comments: string[]; // the comment lines before it
  commentsAfter: string[]; // on the last section: those after it
  place?: [number, number, number, number];
  size?: [number, number];
}

export interface Verdict {
  refusals: string[];
  warnings: string[];
  layout: { width: number; height: number; band: number; buttons: CheckedButton[] } | null;
  sections: WrittenSection[];
}

interface Module {
  ccall(name: string, ret: 'string', types: string[], args: unknown[]): string;
  FS: MemoryFiles;
}

declare global {
  // Defined by the compiled rules' script, which the page carries before its own.
  function createRules(): Promise<Module>;
}

export class Rules {
  private hasContent = false;

  private constructor(private readonly module: Module) {}

  static async load(): Promise<Rules> {
    return new Rules(await createRules());
  }

  // Checks layout.ini given as its bytes (a file opened) or as text (the page's own).
  check(layout: Uint8Array | string): Verdict {
    this.module.FS.writeFile('/layout.ini', layout);
    const json = this.module.ccall('check_layout_file', 'string', ['string', 'number'], [
      '/layout.ini',
      this.hasContent ? 1 : 0,
    ]);
    return JSON.parse(json) as Verdict;
  }

  // What the build says of a picture of w x h pixels that the launcher cannot read.
  pictureProblem(what: string, width: number, height: number): string {
    return this.module.ccall('picture_problem', 'string', ['string', 'number', 'number'], [
      what,
      width,
      height,
    ]);
  }

  // The content folder: each file's path below it, with / between names.
  setContent(paths: string[]): void {
    clear(this.module.FS, '/content');
    this.module.FS.mkdirTree('/content');
    for (const path of paths) {
      const slash = path.lastIndexOf('/');
      if (slash > 0) this.module.FS.mkdirTree('/content/' + path.slice(0, slash));
      this.module.FS.writeFile('/content/' + path, '');
    }
    this.hasContent = true;
  }
}
