// layout.ini in and out. Out: the page's layout as the file the build reads, the same
// bytes for the same layout. In: what the build's reader found in a file, section by
// section, kept even where a rule refuses it, so a refused layout can be mended here.
import type { Button, Kind, Layout } from './model';
import type { WrittenSection } from './rules';

// Blanks as the build trims them: spaces and tabs, and nothing else (a no-break space
// is part of a value).
const blankTrim = (text: string) => text.replace(/^[ \t]+|[ \t]+$/g, '');

export interface Written {
  text: string;
  buttonLines: number[]; // the line each button's section starts on
}

// The page's own heading of a file drawn here; a file with comments of its own before
// its window keeps those instead, and one opened with this heading (or the heading an
// earlier page wrote) is not given it twice.
const heading = [
  '; layout.ini, drawn with the layout editor: the window, then its buttons (a later one on top).',
  '; Build it with: make medium LAYOUT=layout.ini ARTWORK=artwork.png CONTENT=content',
];
const formerHeading = [
  '; layout.ini, drawn with the layout editor: the window, then its buttons bottom to',
  '; top (a later one lies on top). make medium LAYOUT=layout.ini builds it.',
];

export function toIni(layout: Layout): Written {
  // The publisher's comments are written back where they stood: before the section
  // they came before, or at the end.
  const own = (layout.comments ?? []).filter((c) => !heading.includes(c) && !formerHeading.includes(c));
  const lines = [
    ...(own.length ? own : heading),
    '[window]',
    `size = ${layout.width} x ${layout.height}`,
    `band = ${layout.band}${layout.bandFixed ? ' fixed' : ''}`,
    ...(layout.windowKeys ?? []).map(([key, value]) => `${key} = ${value}`),
  ];
  const buttonLines: number[] = [];
  for (const b of layout.buttons) {
    lines.push('');
    lines.push(...(b.comments ?? []));
    buttonLines.push(lines.length + 1);
    lines.push(`[button ${b.id}]`);
    lines.push(`place = ${b.left}, ${b.top}, ${b.width} x ${b.height}`);
    lines.push(`name = ${b.name}`);
    const action = b.kind === 'exit' ? 'exit' : b.kind === '' ? b.target : `${b.kind} ${b.target}`;
    // No action chosen yet: no line, which the build refuses as a missing action.
    if (action !== '') lines.push(`action = ${action}`);
    if (blankTrim(b.linux)) lines.push(`linux = ${blankTrim(b.linux)}`);
    if (b.thenExit) lines.push('then = exit');
  }
  if (layout.commentsAfter?.length) lines.push('', ...layout.commentsAfter);
  return { text: lines.join('\n') + '\n', buttonLines };
}

function whole(text: string | undefined): number | undefined {
  return text !== undefined && /^\d{1,6}$/.test(text.trim()) ? Number(text.trim()) : undefined;
}

export function fromSections(sections: WrittenSection[], fallback: Layout): Layout {
  const layout: Layout = { ...fallback, buttons: [], comments: [], commentsAfter: [] };
  for (const s of sections) {
    layout.commentsAfter = s.commentsAfter ?? [];
    if (s.id === '') {
      layout.comments = s.comments ?? [];
      if (s.size) [layout.width, layout.height] = s.size;
      const fixed = /^(.*\S)[ \t]+fixed$/i.exec(blankTrim(s.keys.band ?? ''));
      layout.band = whole(fixed ? fixed[1] : s.keys.band) ?? layout.band;
      layout.bandFixed = fixed !== null && whole(fixed[1]) !== undefined;
      layout.windowKeys = Object.entries(s.keys).filter(([key]) => key !== 'size' && key !== 'band');
      continue;
    }
    // An action is taken apart only where the build would read it so; any other (none,
    // an unknown verb, exit with words after it) is kept whole, to be written back as
    // it stands and refused the same way.
    const action = blankTrim(s.keys.action ?? '');
    const space = action.search(/[ \t]/);
    const verb = (space < 0 ? action : action.slice(0, space)).toLowerCase();
    const rest = space < 0 ? '' : blankTrim(action.slice(space));
    const kind: Kind =
      (verb === 'run' || verb === 'open') && rest ? verb : verb === 'exit' && !rest ? 'exit' : '';
    const place = s.place ?? [0, 0, 0, 0];
    const button: Button = {
      id: s.id,
      name: s.keys.name ?? '',
      kind,
      target: kind === '' ? action : kind === 'exit' ? '' : rest,
      linux: s.keys.linux ?? '',
      thenExit: blankTrim(s.keys.then ?? '').toLowerCase() === 'exit',
      comments: s.comments ?? [],
      left: place[0],
      top: place[1],
      width: place[2],
      height: place[3],
    };
    layout.buttons.push(button);
  }
  return layout;
}
