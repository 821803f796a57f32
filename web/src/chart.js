// The interactive chart: the run's picture as velkor-sim draws it, with an overlay that
// shows position, time, speed and permitted speed under the pointer, handles to drag the
// signals and beacons along the track, and a stretch to zoom to, picked with the pointer.
import { importSvg } from './svg_import.js';

const SVG = 'http://www.w3.org/2000/svg';

function svgElement(name, attributes = {}) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  return element;
}

export function clockText(ms) {
  const tenths = Math.round(ms / 100);
  const hours = Math.floor(tenths / 36000);
  const minutes = Math.floor(tenths / 600) % 60;
  const seconds = Math.floor(tenths / 10) % 60;
  const two = (n) => String(n).padStart(2, '0');
  return `${two(hours)}:${two(minutes)}:${two(seconds)}.${tenths % 10}`;
}

export function speedText(value) {
  return Number.isFinite(value) ? `${Math.abs(value).toFixed(1)} km/h` : 'none';
}

export class ChartView {
  constructor(container, { onMove, onZoom }) {
    this.container = container;
    this.onMove = onMove;
    this.onZoom = onZoom;
    this.picture = container.querySelector('.picture');
    this.note = container.querySelector('.note');
    this.tooltip = container.querySelector('.tooltip');
    this.overlay = null;
    this.drawn = null;  // {scale, places, samples}
    this.drag = null;
    this.brush = null;
  }

  // A new picture: the SVG text, its scale, the track items' places and the samples.
  show({ svg, scale, places, samples }) {
    const picture = importSvg(svg);
    if (!picture || !scale) {
      this.dim('The chart could not be drawn.');
      return false;
    }
    picture.classList.add('chart-picture');
    if (this.drag) {
      // Mid-drag the overlay and its handles stay; the picture behind them follows.
      this.picture.firstChild.replaceWith(picture);
      this.drawn = { ...this.drawn, scale, samples: samples ?? this.drawn.samples };
      return true;
    }
    this.overlay = this.makeOverlay(scale);
    this.picture.replaceChildren(picture, this.overlay);
    this.drawn = { scale, places: places ?? [], samples: samples ?? new Float64Array() };
    this.drawHandles();
    this.container.classList.remove('stale');
    this.note.textContent = '';
    return true;
  }

  // Keeps the last picture, greyed, with a note saying why.
  dim(note) {
    this.container.classList.add('stale');
    this.note.textContent = note;
  }

  makeOverlay(scale) {
    const overlay = svgElement('svg', { viewBox: `0 0 ${scale.width} ${scale.height}`,
                                        class: 'chart-overlay' });
    this.cursor = svgElement('line', { class: 'cursor', y1: scale.plotTop, y2: scale.plotBottom,
                                       visibility: 'hidden' });
    this.dot = svgElement('circle', { class: 'cursor-dot', r: 4, visibility: 'hidden' });
    this.brushRect = svgElement('rect', { class: 'brush', y: scale.plotTop,
                                          height: scale.plotBottom - scale.plotTop,
                                          visibility: 'hidden' });
    this.handles = svgElement('g', { class: 'handles' });
    overlay.append(this.brushRect, this.cursor, this.dot, this.handles);
    overlay.addEventListener('pointermove', (event) => this.pointerMove(event));
    overlay.addEventListener('pointerleave', () => this.hideCursor());
    overlay.addEventListener('pointerdown', (event) => this.pointerDown(event));
    overlay.addEventListener('pointerup', (event) => this.pointerUp(event));
    overlay.addEventListener('dblclick', () => this.onZoom(null));
    return overlay;
  }

  // Pointer position in the picture's own units.
  pictureXY(event) {
    const point = this.overlay.createSVGPoint();
    point.x = event.clientX;
    point.y = event.clientY;
    return point.matrixTransform(this.overlay.getScreenCTM().inverse());
  }

  px(x) {
    const s = this.drawn.scale;
    return s.plotLeft + (x - s.xMin) / (s.xMax - s.xMin) * (s.plotRight - s.plotLeft);
  }

  xAt(px) {
    const s = this.drawn.scale;
    const clamped = Math.min(Math.max(px, s.plotLeft), s.plotRight);
    return s.xMin + (clamped - s.plotLeft) / (s.plotRight - s.plotLeft) * (s.xMax - s.xMin);
  }

  py(speed) {
    const s = this.drawn.scale;
    const clamped = Math.min(Math.max(speed, 0), s.yMax);
    return s.plotBottom - clamped / s.yMax * (s.plotBottom - s.plotTop);
  }

  drawHandles() {
    const { scale, places } = this.drawn;
    this.handles.replaceChildren();
    if (scale.axis !== 'position') return;  // along the track only where the axis is the track
    for (const place of places) {
      if (place.position < scale.xMin || place.position > scale.xMax) continue;
      const x = this.px(place.position);
      const beacon = place.kind === 'beacon';
      const handle = svgElement('circle', {
        class: `handle ${place.kind}`, cx: x, r: 7,
        cy: beacon ? scale.plotBottom - 5 : scale.plotTop + 6,
      });
      handle.dataset.kind = place.kind;
      handle.dataset.index = String(place.index);
      const title = svgElement('title');
      const what = beacon ? `route.beacon[${place.index + 1}]`
                          : `signal ${place.name} (route.signal[${place.index + 1}])`;
      title.textContent = `${what} at ${place.position} m: drag along the track to move it`;
      handle.append(title);
      handle.addEventListener('pointerdown', (event) => this.startDrag(event, handle, place));
      this.handles.append(handle);
    }
  }

  startDrag(event, handle, place) {
    event.stopPropagation();
    this.overlay.setPointerCapture(event.pointerId);
    this.drag = { handle, place, position: place.position };
    handle.classList.add('dragging');
  }

  pointerDown(event) {
    if (!this.drawn || event.button !== 0) return;
    const { x, y } = this.pictureXY(event);
    const s = this.drawn.scale;
    if (x < s.plotLeft || x > s.plotRight || y < s.plotTop || y > s.plotBottom) return;
    this.overlay.setPointerCapture(event.pointerId);
    this.brush = { start: x };
  }

  pointerMove(event) {
    if (!this.drawn) return;
    const { x } = this.pictureXY(event);
    if (this.drag) {
      const position = Math.round(this.xAt(x));
      if (position !== this.drag.position) {
        this.drag.position = position;
        this.drag.handle.setAttribute('cx', this.px(position));
        this.onMove(this.drag.place, position, false);
      }
      return;
    }
    if (this.brush) {
      const s = this.drawn.scale;
      const end = Math.min(Math.max(x, s.plotLeft), s.plotRight);
      this.brushRect.setAttribute('x', Math.min(this.brush.start, end));
      this.brushRect.setAttribute('width', Math.abs(end - this.brush.start));
      this.brushRect.setAttribute('visibility', 'visible');
    }
    this.showCursor(x, event);
  }

  pointerUp(event) {
    if (this.drag) {
      const { place, position, handle } = this.drag;
      handle.classList.remove('dragging');
      this.drag = null;
      this.onMove(place, position, true);
      return;
    }
    if (this.brush) {
      const { x } = this.pictureXY(event);
      const start = this.brush.start;
      this.brush = null;
      this.brushRect.setAttribute('visibility', 'hidden');
      if (Math.abs(x - start) > 4) {
        const a = this.xAt(Math.min(start, x));
        const b = this.xAt(Math.max(start, x));
        this.onZoom([a, b]);
      }
    }
  }

  // The frame nearest to the pointer along the axis.
  nearestFrame(x) {
    const { samples, scale } = this.drawn;
    const column = scale.axis === 'time' ? 1 : 0;
    let best = -1;
    let bestDistance = Infinity;
    for (let i = 0; i < samples.length; i += 4) {
      const distance = Math.abs(samples[i + column] - x);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    return best;
  }

  showCursor(pictureX, event) {
    const s = this.drawn.scale;
    if (pictureX < s.plotLeft || pictureX > s.plotRight) {
      this.hideCursor();
      return;
    }
    const i = this.nearestFrame(this.xAt(pictureX));
    if (i < 0) return;
    const [position, time, speed, permitted] = this.drawn.samples.subarray(i, i + 4);
    const cx = this.px(s.axis === 'time' ? time : position);
    this.cursor.setAttribute('x1', cx);
    this.cursor.setAttribute('x2', cx);
    this.cursor.setAttribute('visibility', 'visible');
    this.dot.setAttribute('cx', cx);
    this.dot.setAttribute('cy', this.py(Math.abs(speed)));
    this.dot.setAttribute('visibility', 'visible');
    const lines = [
      `Position ${position.toFixed(1)} m`,
      `Time ${clockText(time)}`,
      `Speed ${speedText(speed)}`,
      `Permitted ${speedText(permitted)}`,
    ];
    this.tooltip.replaceChildren(...lines.map((line) => {
      const row = document.createElement('div');
      row.textContent = line;
      return row;
    }));
    const box = this.container.getBoundingClientRect();
    this.tooltip.style.left = `${event.clientX - box.left + 14}px`;
    this.tooltip.style.top = `${event.clientY - box.top + 14}px`;
    this.tooltip.hidden = false;
  }

  hideCursor() {
    if (!this.cursor) return;
    this.cursor.setAttribute('visibility', 'hidden');
    this.dot.setAttribute('visibility', 'hidden');
    this.tooltip.hidden = true;
  }
}
