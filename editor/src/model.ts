// What the page edits: the window and its buttons, bottom to top, as the layout file
// holds them.

// '' is no action yet (a new button), or one the page cannot take apart: its whole
// text, as written, is then the target, and is written back as it stands.
export type Kind = 'run' | 'open' | 'exit' | '';

export interface Button {
  id: string; // the section's name
  name: string; // what a screen reader says
  kind: Kind;
  target: string; // run: the program and its arguments; open: a path or an address
  linux: string; // the Linux action as written ("run Setup/install.sh"), "" for none
  thenExit: boolean;
  left: number;
  top: number;
  width: number;
  height: number;
  comments?: string[]; // the comment lines written before its section
}

export interface Layout {
  width: number;
  height: number;
  band: number;
  // "band = N fixed": the band is rows of the screen, not of the layout.
  bandFixed?: boolean;
  // The window's other keys (the designed picture, where it is made), as written: the
  // page does not edit them, and writes them back as they stand.
  windowKeys?: [string, string][];
  buttons: Button[]; // bottom to top
  comments?: string[]; // the comment lines written before [window]
  commentsAfter?: string[]; // those after the last section
}

export function emptyLayout(width = 466, height = 293): Layout {
  return { width, height, band: 40, buttons: [] };
}

// A section name no other button has: button1, button2, ...
export function freshId(layout: Layout): string {
  for (let n = layout.buttons.length + 1; ; ++n) {
    const id = 'button' + n;
    if (!layout.buttons.some((b) => b.id === id)) return id;
  }
}

// A name as the page shows it among other text: a name holding right-to-left letters
// or direction marks (U+202E turns what follows around) is isolated, so it cannot
// reorder the text around it. Other names are shown as they are.
export function shown(name: string): string {
  return /[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff\u200e\u200f\u202a-\u202e\u2066-\u2069]/.test(name)
    ? `\u2068${name}\u2069`
    : name;
}

// The topmost button at a point of the window, if any.
export function buttonAt(layout: Layout, x: number, y: number): Button | undefined {
  for (let i = layout.buttons.length - 1; i >= 0; --i) {
    const b = layout.buttons[i];
    if (x >= b.left && x < b.left + b.width && y >= b.top && y < b.top + b.height) return b;
  }
  return undefined;
}

// The button whose section holds line `line` of the layout file, as written by toIni.
export function buttonOfLine(layout: Layout, lines: number[], line: number): Button | undefined {
  let found: Button | undefined;
  lines.forEach((start, i) => {
    if (start <= line) found = layout.buttons[i];
  });
  return found;
}
