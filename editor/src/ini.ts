// layout.ini in and out. Out: the page's layout as the file the build reads, the same
// bytes for the same layout. In: what the build's reader found in a file, section by
// section, kept even where a rule refuses it, so a refused layout can be mended here.
import type { Button, Kind, Layout } from './model';
import type { WrittenSection } from './rules';

export interface Written {
  text: string;
  buttonLines: number[]; // the line each button's section starts on
}

export function toIni(layout: Layout): Written {
  const lines = [
    '; layout.ini, drawn with the layout editor: the window, then its buttons bottom to',
    '; top (a later one lies on top). make medium LAYOUT=layout.ini builds it.',
    '[window]',
    `size = ${layout.width} x ${layout.height}`,
    `band = ${layout.band}`,
  ];
  const buttonLines: number[] = [];
  for (const b of layout.buttons) {
    lines.push('');
    buttonLines.push(lines.length + 1);
    lines.push(`[button ${b.id}]`);
    lines.push(`place = ${b.left}, ${b.top}, ${b.width} x ${b.height}`);
    lines.push(`name = ${b.name}`);
    lines.push(`action = ${b.kind === 'exit' ? 'exit' : `${b.kind} ${b.target}`}`);
    if (b.linux.trim()) lines.push(`linux = ${b.linux.trim()}`);
    if (b.thenExit) lines.push('then = exit');
  }
  return { text: lines.join('\n') + '\n', buttonLines };
}

function whole(text: string | undefined): number | undefined {
  return text !== undefined && /^\d{1,6}$/.test(text.trim()) ? Number(text.trim()) : undefined;
}

export function fromSections(sections: WrittenSection[], fallback: Layout): Layout {
  const layout: Layout = { ...fallback, buttons: [] };
  for (const s of sections) {
    if (s.id === '') {
      if (s.size) [layout.width, layout.height] = s.size;
      layout.band = whole(s.keys.band) ?? layout.band;
      continue;
    }
    const action = (s.keys.action ?? 'exit').trim();
    const space = action.search(/\s/);
    const verb = (space < 0 ? action : action.slice(0, space)).toLowerCase();
    const kind: Kind = verb === 'run' || verb === 'open' ? verb : 'exit';
    const place = s.place ?? [0, 0, 0, 0];
    const button: Button = {
      id: s.id,
      name: s.keys.name ?? '',
      kind,
      target: kind === 'exit' || space < 0 ? '' : action.slice(space).trim(),
      linux: s.keys.linux ?? '',
      thenExit: (s.keys.then ?? '').trim().toLowerCase() === 'exit',
      left: place[0],
      top: place[1],
      width: place[2],
      height: place[3],
    };
    layout.buttons.push(button);
  }
  return layout;
}
