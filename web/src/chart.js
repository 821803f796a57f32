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

// The top of the picture, with its title, summary and legend, is shown by the page as text
// above it (it wraps on a narrow screen, as the picture's text cannot): the picture is shown
// from here down.
const CROP_TOP = 106;
// The widest the page draws a chart; wider screens show it larger.
const WIDEST = 1280;
const NARROWEST = 300;
// The lines of the picture by their titles, for the page's own colours and dashes (see
// style.css): told apart by dash as well as colour, and with contrast against white.
const SERIES = { 'Train speed': 'series-train', 'Permitted (pattern) speed': 'series-permitted',
                 'Stop curve': 'series-stop', 'Restriction curve': 'series-restriction' };
// A handle moved with the arrow keys moves this far, or ten times as far with Shift.
const KEY_STEP_M = 10;

export class ChartView {
  constructor(container, { onMove, onZoom }) {
    this.container = container;
    this.onMove = onMove;
    this.onZoom = onZoom;
    this.picture = container.querySelector('.picture');
    this.note = container.querySelector('.note');
    this.tooltip = container.querySelector('.tooltip');
    this.caption = container.querySelector('.caption');
    this.overlay = null;
    this.pointer = null;  // where the pointer is over the chart, to show its frame after a zoom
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
    this.present(picture, scale);
    if (this.drag) {
      // Mid-drag the overlay and its handles stay; the picture behind them follows.
      this.picture.firstChild.replaceWith(picture);
      this.drawn = { ...this.drawn, scale, samples: samples ?? this.drawn.samples };
      return true;
    }
    const focused = this.handles?.contains(document.activeElement)
      ? document.activeElement.dataset : null;
    this.overlay = this.makeOverlay(scale);
    this.picture.replaceChildren(picture, this.overlay);
    this.drawn = { scale, places: places ?? [], samples: samples ?? new Float64Array() };
    this.drawHandles(focused);
    this.container.classList.remove('stale');
    this.note.textContent = '';
    if (this.pointer) this.showCursor(this.pictureXY(this.pointer).x, this.pointer);
    return true;
  }

  // The width to draw the chart at: as wide as it is shown, so that its text keeps its size.
  width() {
    const shown = this.container.getBoundingClientRect().width;
    return Math.floor(Math.min(Math.max(shown, NARROWEST), WIDEST));
  }

  // The whole run along the axis, [from, to] in its units, or null before a run.
  extent(axis) {
    const samples = this.drawn?.samples;
    if (!samples || samples.length === 0) return null;
    const column = axis === 'time' ? 1 : 0;
    let from = Infinity;
    let to = -Infinity;
    for (let i = column; i < samples.length; i += 4) {
      from = Math.min(from, samples[i]);
      to = Math.max(to, samples[i]);
    }
    return [from, to];
  }

  // The picture as the page shows it: its top as text above it, its lines in the page's
  // colours and dashes, a summarising label for assistive technology.
  present(picture, scale) {
    picture.classList.add('chart-picture');
    const title = picture.querySelector('text[y="38"]')?.textContent ?? '';
    const summary = picture.querySelector('text[y="62"]')?.textContent ?? '';
    for (const line of picture.querySelectorAll('path')) {
      const series = SERIES[line.querySelector('title')?.textContent];
      if (series) line.classList.add(series);
    }
    const height = scale.height - CROP_TOP;
    picture.setAttribute('viewBox', `0 ${CROP_TOP} ${scale.width} ${height}`);
    picture.setAttribute('width', scale.width);
    picture.setAttribute('height', height);
    picture.setAttribute('role', 'img');
    const signals = picture.querySelectorAll('line.signal').length - 1;  // less the legend's
    const beacons = picture.querySelectorAll('path.beacon title').length;
    picture.setAttribute('aria-label', `Chart of the run against ${scale.axis}: ${title}. ${
      summary} It shows ${signals} signal${signals === 1 ? '' : 's'} and ${beacons} beacon${
      beacons === 1 ? '' : 's'} passed.`);
    this.caption.querySelector('.chart-title').textContent = title;
    this.caption.querySelector('.chart-summary').textContent = summary;
  }

  // Keeps the last picture, greyed, with a note saying why.
  dim(note) {
    this.container.classList.add('stale');
    this.note.textContent = note;
  }

  makeOverlay(scale) {
    const overlay = svgElement('svg', {
      viewBox: `0 ${CROP_TOP} ${scale.width} ${scale.height - CROP_TOP}`, class: 'chart-overlay',
      role: 'group',
      'aria-label': scale.axis === 'position'
        ? 'Handles of the signals and beacons: move one with the arrow keys' : 'Chart',
    });
    this.cursor = svgElement('line', { class: 'cursor', y1: scale.plotTop, y2: scale.plotBottom,
                                       visibility: 'hidden' });
    this.dot = svgElement('circle', { class: 'cursor-dot', r: 4, visibility: 'hidden' });
    this.brushRect = svgElement('rect', { class: 'brush', y: scale.plotTop,
                                          height: scale.plotBottom - scale.plotTop,
                                          visibility: 'hidden' });
    this.handles = svgElement('g', { class: 'handles' });
    overlay.append(this.brushRect, this.cursor, this.dot, this.handles);
    overlay.addEventListener('pointermove', (event) => this.pointerMove(event));
    overlay.addEventListener('pointerleave', () => {
      this.pointer = null;
      this.hideCursor();
    });
    overlay.addEventListener('pointerdown', (event) => this.pointerDown(event));
    overlay.addEventListener('pointerup', (event) => this.pointerUp(event));
    overlay.addEventListener('dblclick', () => {
      window.getSelection()?.removeAllRanges();
      this.onZoom(null);
    });
    return overlay;
  }

  // Pointer position (of an event, or {clientX, clientY}) in the picture's own units.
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

  // focused: the dataset of the handle that had the focus before the chart was drawn anew,
  // whose new handle takes it.
  drawHandles(focused = null) {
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
      Object.entries({
        tabindex: '0', role: 'slider', 'aria-label': what, 'aria-valuemin': Math.floor(scale.xMin),
        'aria-valuemax': Math.ceil(scale.xMax), 'aria-valuenow': place.position,
        'aria-valuetext': `${place.position} m`,
      }).forEach(([key, value]) => handle.setAttribute(key, value));
      handle.addEventListener('pointerdown', (event) => this.startDrag(event, handle, place));
      handle.addEventListener('keydown', (event) => this.keyMove(event, handle, place));
      this.handles.append(handle);
      if (focused?.kind === place.kind && focused?.index === handle.dataset.index) handle.focus();
    }
  }

  // The arrow keys move a handle along the track as dragging does; the text follows.
  keyMove(event, handle, place) {
    const direction = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 }[event.key];
    if (!direction) return;
    event.preventDefault();
    const { scale } = this.drawn;
    const step = direction * KEY_STEP_M * (event.shiftKey ? 10 : 1);
    const now = Number(handle.getAttribute('aria-valuenow'));
    const position = Math.round(Math.min(Math.max(now + step, scale.xMin), scale.xMax));
    if (position === now) return;
    handle.setAttribute('cx', this.px(position));
    handle.setAttribute('aria-valuenow', position);
    handle.setAttribute('aria-valuetext', `${position} m`);
    this.onMove(place, position, true);
  }

  startDrag(event, handle, place) {
    event.stopPropagation();
    event.preventDefault();
    this.overlay.setPointerCapture(event.pointerId);
    this.drag = { handle, place, position: place.position };
    handle.classList.add('dragging');
  }

  pointerDown(event) {
    if (!this.drawn || event.button !== 0) return;
    event.preventDefault();  // a drag across the chart zooms; it never selects its text
    window.getSelection()?.removeAllRanges();
    const { x, y } = this.pictureXY(event);
    const s = this.drawn.scale;
    if (x < s.plotLeft || x > s.plotRight || y < s.plotTop || y > s.plotBottom) return;
    this.overlay.setPointerCapture(event.pointerId);
    this.brush = { start: x };
  }

  pointerMove(event) {
    if (!this.drawn) return;
    this.pointer = { clientX: event.clientX, clientY: event.clientY };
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
      ...this.itemsNear(pictureX),
    ];
    this.tooltip.replaceChildren(...lines.map((line) => {
      const row = document.createElement('div');
      row.textContent = line;
      return row;
    }));
    const box = this.container.getBoundingClientRect();
    this.tooltip.hidden = false;
    // Beside the pointer, on its left where there is no room on its right.
    const right = event.clientX - box.left + 14;
    const left = event.clientX - box.left - 14 - this.tooltip.offsetWidth;
    this.tooltip.style.left = `${right + this.tooltip.offsetWidth > box.width && left >= 0 ? left : right}px`;
    this.tooltip.style.top = `${event.clientY - box.top + 14}px`;
  }

  // The signals and beacons within a few units of the pointer along the track, in words: the
  // chart leaves out the labels that would run into others.
  itemsNear(pictureX) {
    const { scale, places } = this.drawn;
    if (scale.axis !== 'position') return [];
    return places.filter((place) => Math.abs(this.px(place.position) - pictureX) <= 6)
      .map((place) => (place.kind === 'signal' ? `Signal ${place.name} at ${place.position} m`
                                               : `Beacon at ${place.position} m`));
  }

  hideCursor() {
    if (!this.cursor) return;
    this.cursor.setAttribute('visibility', 'hidden');
    this.dot.setAttribute('visibility', 'hidden');
    this.tooltip.hidden = true;
  }
}
