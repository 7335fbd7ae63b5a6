// The labelled fields: the window's size and band, and the selected button's name,
// action, target, Linux action and place. Each edit goes straight into the layout.
import type { Button, Kind, Layout } from './model';

const $ = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;

export class Fields {
  private readonly width = $<HTMLInputElement>('window-width');
  private readonly height = $<HTMLInputElement>('window-height');
  private readonly band = $<HTMLInputElement>('band');
  private readonly group = $<HTMLFieldSetElement>('button-fields');
  private readonly name = $<HTMLInputElement>('name');
  private readonly action = $<HTMLSelectElement>('action');
  private readonly target = $<HTMLInputElement>('target');
  private readonly linux = $<HTMLInputElement>('linux');
  private readonly thenExit = $<HTMLInputElement>('then-exit');
  private readonly place = ['left', 'top', 'width', 'height'].map((id) => $<HTMLInputElement>(id));

  constructor(layout: () => Layout, selected: () => Button | null, changed: () => void) {
    const number = (input: HTMLInputElement): number | null => {
      const v = Number(input.value);
      return input.value.trim() !== '' && Number.isInteger(v) && v >= 0 ? v : null;
    };
    const onWindow = () => {
      const l = layout();
      l.width = number(this.width) ?? l.width;
      l.height = number(this.height) ?? l.height;
      l.band = number(this.band) ?? l.band;
      changed();
    };
    for (const input of [this.width, this.height, this.band]) input.addEventListener('input', onWindow);
    const onButton = () => {
      const b = selected();
      if (!b) return;
      b.name = this.name.value;
      b.kind = this.action.value as Kind;
      b.target = this.target.value;
      b.linux = this.linux.value;
      b.thenExit = this.thenExit.checked;
      const [left, top, width, height] = this.place.map(number);
      if (left !== null) b.left = left;
      if (top !== null) b.top = top;
      if (width !== null && width > 0) b.width = width;
      if (height !== null && height > 0) b.height = height;
      this.target.disabled = b.kind === 'exit';
      changed();
    };
    for (const input of [this.name, this.target, this.linux, ...this.place])
      input.addEventListener('input', onButton);
    this.action.addEventListener('change', onButton);
    this.thenExit.addEventListener('change', onButton);
  }

  // Shows the layout's values, leaving alone the field being typed in.
  show(layout: Layout, b: Button | null): void {
    const set = (input: HTMLInputElement, value: string) => {
      if (document.activeElement !== input) input.value = value;
    };
    set(this.width, String(layout.width));
    set(this.height, String(layout.height));
    set(this.band, String(layout.band));
    this.group.disabled = !b;
    set(this.name, b?.name ?? '');
    if (document.activeElement !== this.action) this.action.value = b?.kind ?? 'exit';
    set(this.target, b?.target ?? '');
    set(this.linux, b?.linux ?? '');
    this.thenExit.checked = b?.thenExit ?? false;
    this.target.disabled = !b || b.kind === 'exit';
    const values = b ? [b.left, b.top, b.width, b.height] : [0, 0, 0, 0];
    this.place.forEach((input, i) => set(input, b ? String(values[i]) : ''));
  }
}
