// Zoom and panning. 0 fits the screen to the page; 1, 2 and 4 make each screen pixel about that
// many CSS pixels, rounded to a whole number of the display's own: at 1.25 or 1.5 of them to a
// CSS pixel, the screen's pixels would otherwise be squares of uneven sizes.
import { $, page, showStatus } from './page.js';

function displayPixelsPerScreenPixel(zoom) {
  return Math.max(1, Math.round(zoom * window.devicePixelRatio));
}

function setZoom(zoom) {
  const viewport = $('viewport');
  const stage = $('stage');
  const { screenWidth, screenLines } = page.constants;
  const scale = displayPixelsPerScreenPixel(zoom) / window.devicePixelRatio;
  // Keeps the middle of what is seen in the middle.
  const middleX = (viewport.scrollLeft + viewport.clientWidth / 2) / stage.offsetWidth;
  const middleY = (viewport.scrollTop + viewport.clientHeight / 2) / stage.offsetHeight;
  viewport.classList.toggle('zoomed', zoom > 0);
  stage.style.width = zoom > 0 ? `${screenWidth * scale}px` : '';
  stage.style.height = zoom > 0 ? `${screenLines * scale}px` : '';
  // The stage's size is rounded to the layout's units, which at such a display leaves the
  // screen a fraction of a pixel short and one column drawn twice; a scale is not rounded.
  for (const layer of [$('canvas'), $('picture')]) {
    layer.style.width = zoom > 0 ? `${screenWidth}px` : '';
    layer.style.height = zoom > 0 ? `${screenLines}px` : '';
    layer.style.transform = zoom > 0 ? `scale(${scale})` : '';
  }
  viewport.scrollLeft = middleX * stage.offsetWidth - viewport.clientWidth / 2;
  viewport.scrollTop = middleY * stage.offsetHeight - viewport.clientHeight / 2;
}

// The status line says the zoom however it was chosen, so that it never tells an old one.
function zoomTo(zoom) {
  setZoom(zoom);
  showStatus(zoom === 0 ? 'Zoom: fit' : `Zoom ${zoom}x`);
}

function currentZoom() {
  return Number(document.querySelector('input[name=zoom]:checked').value);
}

// A mouse drags a zoomed screen; a finger scrolls it as any box.
function listenForPanning(viewport) {
  let drag = null;
  viewport.addEventListener('pointerdown', (event) => {
    if (event.pointerType !== 'mouse' || event.button !== 0 || currentZoom() === 0) return;
    const { scrollLeft: left, scrollTop: top } = viewport;
    drag = { x: event.clientX, y: event.clientY, left, top };
    viewport.setPointerCapture(event.pointerId);
    viewport.classList.add('panning');
    event.preventDefault();
  });
  viewport.addEventListener('pointermove', (event) => {
    if (!drag) return;
    viewport.scrollLeft = drag.left - (event.clientX - drag.x);
    viewport.scrollTop = drag.top - (event.clientY - drag.y);
  });
  const endDrag = () => {
    drag = null;
    viewport.classList.remove('panning');
  };
  viewport.addEventListener('pointerup', endDrag);
  viewport.addEventListener('pointercancel', endDrag);
}

// The arrow keys move a zoomed screen that has the focus, and + and - zoom.
function listenForKeys(viewport) {
  const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  viewport.addEventListener('keydown', (event) => {
    // With a modifier the keys are the browser's: its own zoom, back and forward.
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const zooms = [0, 1, 2, 4];
    const at = zooms.indexOf(currentZoom());
    let next = null;
    if (event.key === '+' || event.key === '=') next = zooms[Math.min(at + 1, zooms.length - 1)];
    if (event.key === '-') next = zooms[Math.max(at - 1, 0)];
    if (next !== null) {
      document.querySelector(`input[name=zoom][value="${next}"]`).checked = true;
      zoomTo(next);
      event.preventDefault();
      return;
    }
    const step = steps[event.key];
    // A fitted screen has nowhere to move: the arrows scroll the page as usual.
    if (!step || currentZoom() === 0) return;
    const distance = event.shiftKey ? viewport.clientWidth / 2 : 40;
    viewport.scrollBy(step[0] * distance, step[1] * distance);
    event.preventDefault();
  });
}

export function listenToZoom() {
  const viewport = $('viewport');
  listenForPanning(viewport);
  listenForKeys(viewport);
  for (const input of document.querySelectorAll('input[name=zoom]')) {
    input.addEventListener('change', () => zoomTo(currentZoom()));
  }
  // The browser's own zoom, or a move to another display, changes the display's pixel size.
  window.addEventListener('resize', () => {
    if (currentZoom() > 0) setZoom(currentZoom());
  });
}
