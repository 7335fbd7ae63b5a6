// The artwork view: the window as the launcher will show it (the artwork's top-left at
// the window's size, its holes as a checkerboard), the drag band shaded, and each
// button outlined and named. One screen pixel per artwork pixel when it fits.
import { pictureSize } from './files';
import { shown, type Button, type Layout } from './model';

export interface Artwork {
  fileName: string;
  width: number;
  height: number;
  png: boolean;
  holes: number; // how many pixels are see-through
  shown: HTMLCanvasElement; // the artwork with its holes cleared
}

// Decodes a picture file; its holes are a PNG's pixels with alpha below half, or a
// JPEG's pixels of exactly the key colour, RGB 255, 0, 255.
export async function readArtwork(file: File, bytes: ArrayBuffer): Promise<Artwork> {
  const head = new Uint8Array(bytes.slice(0, 8));
  const png = head[0] === 0x89 && head[1] === 0x50 && head[2] === 0x4e && head[3] === 0x47;
  const jpeg = head[0] === 0xff && head[1] === 0xd8;
  if (!png && !jpeg) throw new Error(`'${file.name}' is not a PNG or JPEG picture`);
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), {
      premultiplyAlpha: 'none',
      colorSpaceConversion: 'none',
    });
  } catch {
    throw new Error(`'${file.name}' cannot be decoded as a ${png ? 'PNG' : 'JPEG'} picture`);
  }
  // The header's size is what the page judged; a picture that decodes otherwise is not
  // the picture that was judged, and is not drawn.
  const [width, height] = pictureSize(new Uint8Array(bytes)) ?? [0, 0];
  if (bitmap.width !== width || bitmap.height !== height) {
    const decoded = `${bitmap.width} x ${bitmap.height}`;
    bitmap.close();
    throw new Error(`'${file.name}' says it is ${width} x ${height} but decodes as ${decoded}: ` +
      'save it again from your drawing program');
  }
  return fromBitmap(file.name, bitmap, png);
}

function fromBitmap(fileName: string, bitmap: ImageBitmap, png: boolean): Artwork {
  const shown = document.createElement('canvas');
  shown.width = bitmap.width;
  shown.height = bitmap.height;
  const g = shown.getContext('2d', { willReadFrequently: true })!;
  g.drawImage(bitmap, 0, 0);
  const image = g.getImageData(0, 0, shown.width, shown.height);
  const px = image.data;
  let holes = 0;
  for (let i = 0; i < px.length; i += 4) {
    const hole = png ? px[i + 3] < 128 : px[i] === 255 && px[i + 1] === 0 && px[i + 2] === 255;
    px[i + 3] = hole ? 0 : 255;
    holes += hole ? 1 : 0;
  }
  g.putImageData(image, 0, 0);
  bitmap.close();
  return { fileName, width: shown.width, height: shown.height, png, holes, shown };
}

export interface ViewState {
  layout: Layout;
  artwork: Artwork | null;
  selected: Button | null;
  refused: Set<Button>; // buttons with a refusal of their own
  drawing: { left: number; top: number; width: number; height: number } | null;
}

export const kHandle = 8; // the side of a corner handle, in screen pixels

export class ArtworkView {
  scale = 1;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly scaleText: HTMLElement,
  ) {}

  // The scale that shows the window whole in `room` screen pixels of width: 1 or less.
  fit(layout: Layout, room: number): void {
    // A size the build refuses (466 x 999999) is drawn no larger than the largest it
    // takes, not as a page a million pixels tall.
    const width = Math.min(layout.width, 4000), height = Math.min(layout.height, 4000);
    this.scale = Math.min(1, room / width);
    this.canvas.width = Math.round(width * this.scale);
    this.canvas.height = Math.round(height * this.scale);
    this.scaleText.textContent =
      this.scale === 1 ? 'Shown at 100 %' : `Shown at ${Math.round(this.scale * 100)} %, to fit`;
  }

  // A screen point on the canvas in window pixels.
  toWindow(clientX: number, clientY: number): { x: number; y: number } {
    const r = this.canvas.getBoundingClientRect();
    return {
      x: Math.floor((clientX - r.left) / this.scale),
      y: Math.floor((clientY - r.top) / this.scale),
    };
  }

  draw(state: ViewState): void {
    const g = this.canvas.getContext('2d')!;
    const s = this.scale;
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, this.canvas.width, this.canvas.height);
    // The checkerboard first: it shows through the holes, and where no artwork reaches.
    for (let y = 0; y < this.canvas.height; y += 8)
      for (let x = 0; x < this.canvas.width; x += 8) {
        g.fillStyle = (x / 8 + y / 8) % 2 ? '#cccccc' : '#999999';
        g.fillRect(x, y, 8, 8);
      }
    g.imageSmoothingEnabled = s < 1;
    if (state.artwork)
      g.drawImage(state.artwork.shown, 0, 0, state.layout.width, state.layout.height, 0, 0,
        state.layout.width * s, state.layout.height * s);
    g.fillStyle = 'rgba(32, 80, 192, 0.35)';
    g.fillRect(0, 0, this.canvas.width, state.layout.band * s);
    for (const b of state.layout.buttons) this.outline(g, b, state);
    if (state.drawing) {
      const d = state.drawing;
      g.setLineDash([4, 3]);
      g.strokeStyle = '#ffe000';
      g.lineWidth = 2;
      g.strokeRect(d.left * s + 1, d.top * s + 1, d.width * s - 2, d.height * s - 2);
      g.setLineDash([]);
    }
  }

  private outline(g: CanvasRenderingContext2D, b: Button, state: ViewState): void {
    const s = this.scale;
    const x = b.left * s, y = b.top * s, w = b.width * s, h = b.height * s;
    const colour = state.refused.has(b) ? '#ff3030' : '#ffe000';
    g.lineWidth = 3;
    g.strokeStyle = '#000000';
    g.strokeRect(x + 1.5, y + 1.5, w - 3, h - 3);
    g.lineWidth = 1;
    g.strokeStyle = colour;
    // A refused button's outline is dashed as well as red: its state is not told by
    // colour alone.
    if (state.refused.has(b)) g.setLineDash([5, 3]);
    g.strokeRect(x + 1.5, y + 1.5, w - 3, h - 3);
    g.setLineDash([]);
    g.font = '12px sans-serif';
    const label = b.name ? shown(b.name) : '(no name)';
    const width = Math.min(g.measureText(label).width + 6, Math.max(w, 40));
    g.fillStyle = 'rgba(0, 0, 0, 0.75)';
    g.fillRect(x, y - 16 >= 0 ? y - 16 : y + h, width, 16);
    g.fillStyle = colour;
    g.fillText(label, x + 3, (y - 16 >= 0 ? y - 16 : y + h) + 12, width - 6);
    if (b === state.selected) {
      // The selection: white handles edged in black, whatever the button's state.
      for (const [cx, cy] of corners(x, y, w, h)) {
        g.fillStyle = '#000000';
        g.fillRect(cx - kHandle / 2 - 1, cy - kHandle / 2 - 1, kHandle + 2, kHandle + 2);
        g.fillStyle = '#ffffff';
        g.fillRect(cx - kHandle / 2, cy - kHandle / 2, kHandle, kHandle);
      }
    }
  }
}

export function corners(x: number, y: number, w: number, h: number): [number, number][] {
  return [
    [x, y],
    [x + w, y],
    [x, y + h],
    [x + w, y + h],
  ];
}
