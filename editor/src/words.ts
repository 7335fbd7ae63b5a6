// The build's messages as the page shows them: buttons by the names the publisher gave
// them, fields by their labels, the content folder as the page calls it. The build's
// own words are shown beside, as make medium prints them; nothing here judges a layout.
import { buttonOfLine, shown, type Button, type Layout } from './model';

const named = (b: Button | undefined) =>
  b ? (b.name ? `'${shown(b.name)}'` : 'the button with no name') : 'a button';

// The rest of a message, with the build's names for things the page shows otherwise.
function reword(text: string, layout: Layout): string {
  return text
    .replace(/\[button ([a-z0-9_-]+)\]/g, (_, id: string) =>
      named(layout.buttons.find((b) => b.id === id)))
    .replace(/, but no CONTENT folder was given \(CONTENT=dir\)/,
      ', but no content folder is open: open it under Files')
    .replace(/ is not in CONTENT \('[^']*'\)/, ' is not in the content folder')
    .replace(/ \(CONTENT\)/g, ' (the content folder)')
    .replace(/\bCONTENT\b/g, 'the content folder')
    .replace(/^'action = (run|open)' is not an action; .*$/,
      (_, verb: string) => `Target is empty: give the ${verb === 'run'
        ? 'program to run' : 'document, folder or address to open'}`)
    .replace(/; 'then = exit' goes with run or open$/,
      "; 'Exit once it has started' goes with run a program or open")
    .replace(/ has no action; give it as .*$/, ' has no action: choose one under Action')
    .replace(/^name '/, "Name '")
    .replace(/^place /, 'Place ')
    .replace(/^band '/, "Band '")
    .replace(/^size '/, "Window size '");
}

// `text` (a refusal or warning of the file written from `layout`, whose buttons'
// sections start on `sectionLines`) in the page's words: what it is about, then what
// is wrong.
export function inPublisherWords(text: string, layout: Layout, sectionLines: number[]): string {
  const at = /^layout\.ini(?::(\d+))?: /.exec(text);
  if (!at) return reword(text, layout);
  const rest = reword(text.slice(at[0].length), layout);
  if (!at[1]) return `The layout: ${rest}`;
  const line = Number(at[1]);
  const b = buttonOfLine(layout, sectionLines, line);
  const about = b ? (b.name ? `Button '${shown(b.name)}'` : 'The button with no name') : 'Window';
  return `${about} (line ${line}): ${rest}`;
}
