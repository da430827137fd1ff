// The comparison: the picture, in its own colours, left of a line and the boot screen right of
// it. The line moves by the slider, by a drag on the screen (a mouse, or a finger sideways),
// and by the left and right arrows on the fitted screen. On a zoomed screen it stands at its
// place in what is seen, so it never goes out of view.
import { $, page } from './page.js';

// Where the user put it, in percent of what is seen: kept while a logo is open, as the slider
// then stands at the boot screen only, which is all there is to see.
let comparedAt = 0;

function comparing() {
  return page.opened?.kind === 'picture' && !page.opening;
}

export function compareAt(value) {
  comparedAt = Math.min(100, Math.max(0, Math.round(value)));
  updateComparison();
}

// The comparison needs the picture behind the screen, which only a picture has.
export function updateComparison() {
  const compare = $('compare');
  const picture = comparing();
  compare.disabled = !picture;
  $('compareWith').disabled = !picture;
  compare.value = String(picture ? comparedAt : 0);
  // Never empty, so that the screen under it does not move when it changes.
  let why = 'Or drag the line on the screen.';
  if (!picture) {
    why = page.opened?.kind === 'logo' && !page.opening
      ? 'A logo has no picture to compare with.'
      : 'Open a picture to compare it with its logo.';
  }
  $('compareWhy').textContent = why;
  const split = Number(compare.value);
  const viewport = $('viewport');
  const width = $('stage').offsetWidth || 1;
  const at = (100 * (viewport.scrollLeft + (split / 100) * viewport.clientWidth)) / width;
  $('canvas').style.clipPath = split > 0 ? `inset(0 0 0 ${at}%)` : '';
  $('picture').hidden = split === 0;
  $('divider').hidden = split === 0 || split === 100;
  $('divider').style.left = `${at}%`;
  const left = $('compareWith').value ? `the screen with ${$('compareWith').value}` : 'picture';
  compare.setAttribute('aria-valuetext', split === 0 ? 'boot screen only'
    : split === 100 ? `${left} only` : `${left} on the left ${split}%, boot screen on the right`);
}

function zoomed() {
  return $('viewport').classList.contains('zoomed');
}

// Percent of what is seen at the pointer.
function percentAt(event) {
  const box = $('viewport').getBoundingClientRect();
  return (100 * (event.clientX - box.left - $('viewport').clientLeft)) / $('viewport').clientWidth;
}

function listenForLineDrags() {
  const stage = $('stage');
  // A finger away from the line moves it only once it goes sideways: up or down it scrolls.
  let drag = null;  // { x, moved }
  stage.addEventListener('pointerdown', (event) => {
    if (!comparing() || (event.pointerType === 'mouse' && event.button !== 0)) return;
    // A zoomed screen is dragged to move around it, but by the line itself.
    const onLine = event.target === $('divider');
    if (zoomed() && !onLine) return;
    const moved = onLine || event.pointerType !== 'touch';
    drag = { x: event.clientX, moved };
    stage.setPointerCapture(event.pointerId);
    if (moved) compareAt(percentAt(event));
    // Not also the start of a pan.
    event.stopPropagation();
    event.preventDefault();
  });
  stage.addEventListener('pointermove', (event) => {
    if (!drag) return;
    if (!drag.moved && Math.abs(event.clientX - drag.x) > 8) drag.moved = true;
    if (drag.moved) compareAt(percentAt(event));
  });
  const end = () => {
    drag = null;
  };
  stage.addEventListener('pointerup', end);
  stage.addEventListener('pointercancel', end);
}

function listenForLineKeys() {
  $('viewport').addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey || zoomed() || !comparing()) return;
    const step = { ArrowLeft: -5, ArrowRight: 5 }[event.key];
    if (!step) return;
    compareAt(comparedAt + (event.shiftKey ? 4 * step : step));
    event.preventDefault();
  });
}

export function listenToComparison() {
  $('compare').addEventListener('input', () => compareAt(Number($('compare').value)));
  $('viewport').addEventListener('scroll', updateComparison);
  new ResizeObserver(updateComparison).observe($('stage'));
  listenForLineDrags();
  listenForLineKeys();
}
