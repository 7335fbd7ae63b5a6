// What the page's compiled C++ modules (emscripten) offer it: a memory file system the
// page writes inputs into and reads answers from, and a program's main to run with
// arguments. Also how a module carried as text becomes script when first needed.

export interface MemoryFiles {
  writeFile(path: string, data: Uint8Array | string): void;
  readFile(path: string): Uint8Array;
  mkdirTree(path: string): void;
  rmdir(path: string): void;
  unlink(path: string): void;
  readdir(path: string): string[];
  isDir(mode: number): boolean;
  stat(path: string): { mode: number };
}

// A compiled program, run as its command line runs it.
export interface Program {
  callMain(args: string[]): number;
  FS: MemoryFiles;
}

export type CreateProgram = (options: {
  print: (t: string) => void;
  printErr: (t: string) => void;
  host?: unknown; // what a module calls the page through, for one built to
}) => Promise<Program>;

// The module's script, carried as text in the element `id` (a megabyte of script parsed
// while the page starts would hold it up), made a script once; `name` is the function
// it defines.
export function scriptOf(id: string, name: string): CreateProgram {
  const defined = () => (globalThis as unknown as Record<string, CreateProgram | undefined>)[name];
  if (!defined()) {
    const script = document.createElement('script');
    script.textContent = document.getElementById(id)?.textContent ?? '';
    document.head.append(script);
  }
  return defined()!;
}

// Empties and removes a folder of a module's memory file system.
export function clear(files: MemoryFiles, dir: string): void {
  let names: string[];
  try {
    names = files.readdir(dir);
  } catch {
    return;
  }
  for (const name of names) {
    if (name === '.' || name === '..') continue;
    const path = dir + '/' + name;
    if (files.isDir(files.stat(path).mode)) clear(files, path);
    else files.unlink(path);
  }
  files.rmdir(dir);
}
